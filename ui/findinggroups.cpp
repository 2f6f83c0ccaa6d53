/*
 * Sorts drill findings into groups by kind and words each group as one sentence with its count.
 * The Sentences table drives both steps: its rows set the order of the groups and hold their
 * texts. Groups carry indices, not findings, so they can be read only against the same vector in
 * the same order.
 */
#include "ui/findinggroups.h"

#include <array>

namespace vesk {

namespace {

struct KindSentence {
    FindingKind kind;
    const char *one;
    const char *many; // %1 is the count
};

// A kind without a row here gets no group, and its title is the bare number.
constexpr std::array<KindSentence, 5> Sentences{{
    {FindingKind::UndrilledPadWithHole,
     "1 pad has a hole size but is not on layer 13, so it is not drilled",
     "%1 pads have a hole size but are not on layer 13, so they are not drilled"},
    {FindingKind::ViaHoleNotSmaller, "1 via has a hole as large as its copper or larger",
     "%1 vias have a hole as large as their copper or larger"},
    {FindingKind::DrilledTwice, "1 hole is drilled again where another is drilled",
     "%1 holes are drilled again where another is drilled"},
    {FindingKind::HoleAsLargeAsPad,
     "1 pad has a hole as large as the pad or larger: likely an unplated mounting hole",
     "%1 pads have a hole as large as the pad or larger: likely unplated mounting holes"},
    {FindingKind::UnsizedHole,
     "1 drilled hole has no usable size, so it is left out of the Excellon file",
     "%1 drilled holes have no usable size, so they are left out of the Excellon file"},
}};

} // namespace

std::vector<FindingGroup> groupFindings(const std::vector<DrillFinding> &findings) {
    std::vector<FindingGroup> groups;
    // Kinds UnsizedHole, DrilledTwice, UnsizedHole give two groups: DrilledTwice with index 1,
    // then UnsizedHole with 0 and 2.
    for (const KindSentence &sentence : Sentences) {
        FindingGroup group{sentence.kind, {}};
        for (std::size_t i = 0; i < findings.size(); ++i)
            if (findings[i].kind == sentence.kind)
                group.findings.push_back(i);
        if (!group.findings.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

QString findingGroupTitle(FindingKind kind, std::size_t count) {
    for (const KindSentence &sentence : Sentences)
        if (sentence.kind == kind)
            return count == 1 ? QString::fromLatin1(sentence.one)
                              : QString::fromLatin1(sentence.many).arg(count);
    return QString::number(count);
}

} // namespace vesk
