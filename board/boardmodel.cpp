/*
 * Names record kinds by keyword, splits a net member's text into designator and pad, and sets up
 * the model from its parts. The constructor takes the parts over, then counts each kind of record
 * across them into m_starts.
 */
#include "board/boardmodel.h"

#include <utility>

namespace vesk {

std::string_view recordKeyword(RecordKind kind, bool fForm) {
    switch (kind) {
    case RecordKind::Pad:
        return fForm ? "FP" : "CP";
    case RecordKind::Via:
        return fForm ? "FV" : "CV";
    case RecordKind::Track:
        return fForm ? "FT" : "CT";
    case RecordKind::Arc:
        return fForm ? "FA" : "CA";
    case RecordKind::String:
        return fForm ? "FS" : "CS";
    case RecordKind::Component:
        return "COMP";
    case RecordKind::ComponentEnd:
        return "ENDCOMP";
    case RecordKind::Net:
        return "NETDEF";
    case RecordKind::Other:
        break;
    }
    return {};
}

std::string_view NetMember::designator() const {
    // Split at the last dash, so a designator may hold dashes itself: "J1-A-3" gives "J1-A" and
    // pad "3".
    const std::size_t dash = text.text.rfind('-');
    return dash == std::string_view::npos ? text.text : text.text.substr(0, dash);
}

std::string_view NetMember::pad() const {
    const std::size_t dash = text.text.rfind('-');
    // With no dash the whole text is the designator and the pad is empty.
    return dash == std::string_view::npos ? std::string_view() : text.text.substr(dash + 1);
}

BoardModel::BoardModel(std::vector<BoardPart> parts, BoardExtent extent, std::string boardPath,
                       std::size_t endLine)
    : m_parts(std::move(parts)), m_extent(extent), m_boardPath(std::move(boardPath)),
      m_endLine(endLine) {
    // Running totals: parts with 3, 0 and 5 records give 0, 3, 3, 8. Entry k is the number of
    // records before part k, and the last is the total. It reads m_parts, since parts has been
    // moved from.
    const auto count = [&](std::size_t list, auto member) {
        std::vector<std::size_t> &starts = m_starts[list];
        starts.assign(1, 0);
        for (const BoardPart &part : m_parts)
            starts.push_back(starts.back() + (part.*member).size());
    };
    // These numbers are the slots of m_starts, so code that reads a list's totals must use the
    // same one.
    count(0, &BoardPart::pads);
    count(1, &BoardPart::vias);
    count(2, &BoardPart::tracks);
    count(3, &BoardPart::arcs);
    count(4, &BoardPart::strings);
    count(5, &BoardPart::components);
    count(6, &BoardPart::nets);
    count(7, &BoardPart::findings);
}

} // namespace vesk
