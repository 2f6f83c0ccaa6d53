/*
 * Turns a board model into plain text, so that two models can be compared as strings. Records come
 * out kind by kind rather than in board order, followed by the findings, the extent and the last
 * line number. Small lambdas append each piece to one shared string, and the function is inline so
 * that several sources can include it.
 */
#pragma once

#include "board/boardmodel.h"

#include <string>

namespace vesk::testing {

// Every record of a model, with its line and each field's text ("-" when
// absent), and every finding: two models that read alike dump alike.
inline std::string dumpModel(const BoardModel &model) {
    std::string out;
    // A cut number ends in three dots and an absent one prints as a dash, so a via with two fields
    // still fills its four places in the dump.
    const auto number = [&](const BoardNumber &n) {
        out += ' ';
        out += n.present() ? std::string(n.text()) + (n.cut() ? "..." : "") : std::string("-");
    };
    // The brackets keep a blank text visible as [] and show where spaces at either end of a text
    // belong.
    const auto text = [&](const BoardText &t) {
        out += " [" + std::string(t.text) + (t.cut ? "...]" : "]");
    };
    const auto fields = [&](const auto &view, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            number(view.field(i));
    };
    const auto head = [&](const char *kind, std::size_t line, bool fForm) {
        out += std::string(kind) + (fForm ? "F" : "C") + " " + std::to_string(line) + ":";
    };
    for (const PadView pad : model.pads()) {
        head("pad", pad.line(), pad.fForm());
        fields(pad, 8);
        text(pad.name());
        out += '\n';
    }
    for (const ViaView via : model.vias()) {
        head("via", via.line(), via.fForm());
        fields(via, 4);
        // Vias and pads are dumped in separate groups, so this count is what shows a via's place
        // among the pads.
        out += " after " + std::to_string(via.padsBefore()) + '\n';
    }
    for (const TrackView track : model.tracks()) {
        head("track", track.line(), track.fForm());
        fields(track, 7);
        out += '\n';
    }
    for (const ArcView arc : model.arcs()) {
        head("arc", arc.line(), arc.fForm());
        fields(arc, 6);
        out += '\n';
    }
    for (const StringView string : model.strings()) {
        head("string", string.line(), string.fForm());
        fields(string, 6);
        text(string.text());
        out += '\n';
    }
    for (const ComponentView c : model.components()) {
        head("component", c.line(), false);
        text(c.designator());
        text(c.pattern());
        text(c.comment());
        fields(c, 17);
        // Prints one begin-end pair for each of the five kinds, in this order. Two models with the
        // same records but a different split between components therefore dump differently.
        for (const IndexRange r : {c.pads(), c.vias(), c.tracks(), c.arcs(), c.strings()})
            out += " " + std::to_string(r.begin) + "-" + std::to_string(r.end);
        out += " end " + std::to_string(c.endLine()) + '\n';
    }
    for (const NetView net : model.nets()) {
        head("net", net.line(), false);
        text(net.name());
        number(net.number());
        for (std::size_t i = 0; i < net.memberCount(); ++i)
            text(net.member(i).text);
        for (std::size_t p = 0; p < net.pointCount(); ++p) {
            out += " (";
            for (std::size_t i = 0; i < 3; ++i)
                number(net.pointField(p, i));
            out += ")";
        }
        out += '\n';
    }
    for (const BoardFinding &finding : model.findings())
        out += finding.message("board") + '\n';
    const BoardExtent &e = model.extent();
    out += "extent " + std::to_string(e.minX) + " " + std::to_string(e.minY) + " " +
           std::to_string(e.maxX) + " " + std::to_string(e.maxY) + (e.empty ? " empty" : "") +
           "\nend " + std::to_string(model.endLine()) + '\n';
    return out;
}

} // namespace vesk::testing
