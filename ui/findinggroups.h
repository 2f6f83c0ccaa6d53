#pragma once

#include "board/drillholes.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace vesk {

// The findings of a board gathered by kind, so that hundreds of one kind
// read as one line with a count: the completion box and the drill map's
// warnings show them alike.
struct FindingGroup {
    FindingKind kind;
    std::vector<std::size_t> findings; // indices into the findings, in their order
};

// One group per kind that occurs, in the order the kinds are declared.
std::vector<FindingGroup> groupFindings(const std::vector<DrillFinding> &findings);

// "232 pads have a hole size but are not on layer 13, so they are not
// drilled": the kind's sentence for count findings.
QString findingGroupTitle(FindingKind kind, std::size_t count);

} // namespace vesk
