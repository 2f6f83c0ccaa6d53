/*
 * Builds the JSON text of a Gerber job and takes the measurements that go into it. The narrowest
 * copper widths, the smallest hole and the outline's extent are read from the board and kept as
 * plain decimal texts in mil; gerberJobText turns the lengths it is given into millimetres as it
 * writes them. What it says of the files comes from their own bytes: the attributes found there
 * fill the file list and also decide which legends and masks the stackup names.
 */
#include "fab/gerberjob.h"

#include "board/boardlayers.h"
#include "board/boardmodel.h"
#include "board/drillholes.h"
#include "fab/decimaltext.h"
#include "fab/outlineloops.h"
#include "fab/programname.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

namespace {

bool isOuterCopper(int layer) {
    return layer == boardlayer::TopCopper || layer == boardlayer::BottomCopper;
}

bool isInnerCopper(int layer) {
    return layer >= boardlayer::FirstMidCopper && layer <= boardlayer::LastMidCopper;
}

// Keeps the smaller of two plain decimal texts in smallest.
void keepSmaller(std::string &smallest, const BoardNumber &number) {
    // A number that is absent, cut or not above zero is passed over, so a track of zero width does
    // not become the narrowest line. The winner is kept as the board wrote it: compareDecimal
    // orders the texts, and mil() serves here for the sign alone.
    if (!number.present() || number.cut() || number.mil() <= 0)
        return;
    const std::string_view text = number.text();
    if (smallest.empty() || compareDecimal(text, smallest) < 0)
        smallest = std::string(text);
}

// A plain decimal text of a length in mil that came through a double.
std::string milText(double mil) {
    char buffer[64];
    // Three decimals are a thousandth of a mil, and the fixed form keeps an exponent out of the
    // text: 1500 gives 1500.000. A value whose text does not fit the buffer gives 0.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, mil, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A JSON string: valid UTF-8 as it stands, a byte that is not part of
// any taken as Latin-1, so that any file name gives valid JSON.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\u00";
            out += Hex[c >> 4];
            out += Hex[c & 15];
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length != 0 && i + length <= text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            bool valid = true;
            for (std::size_t k = 1; k < length; ++k)
                valid = valid && (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            // No overlong form, no surrogate, nothing beyond U+10FFFF.
            if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) ||
                (c == 0xf0 && second < 0x90) || (c == 0xf4 && second > 0x8f))
                valid = false;
            if (valid) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        // The code point of a Latin-1 byte is its value, which takes two bytes in UTF-8: 0xe9
        // becomes 0xc3 0xa9.
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
        ++i;
    }
    return out + "\"";
}

// The value of an attribute the file states in its header, as
// "TF.NAME,VALUE" up to the end of its line or the Gerber '*'.
std::string statedAttribute(std::string_view text, std::string_view name) {
    // The comma is part of the key, so a longer attribute name that begins the same does not
    // match. From TF.FileFunction,Copper,L1,Top* the result is Copper,L1,Top: commas within the
    // value stay. The first match in the file is taken, and a file without one gives an empty
    // text.
    const std::string key = "TF." + std::string(name) + ",";
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + key.size();
    const std::size_t to = text.find_first_of("*\r\n", from);
    return std::string(text.substr(from, to == std::string_view::npos ? to : to - from));
}

struct StackLayer {
    std::string type;
    std::string name;
};

} // namespace

CopperWidths smallestCopperWidths(const BoardModel &model) {
    CopperWidths smallest;
    const auto keep = [&](int layer, const BoardNumber &width) {
        if (isOuterCopper(layer))
            keepSmaller(smallest.outerMil, width);
        else if (isInnerCopper(layer))
            keepSmaller(smallest.innerMil, width);
    };
    for (const TrackView track : model.tracks())
        keep(track.layer(), track.width());
    for (const ArcView arc : model.arcs())
        keep(arc.layer(), arc.width());
    return smallest;
}

std::string smallestHole(const BoardDrill &drill) {
    std::string smallest;
    for (const DrillHole &hole : drill.holes) {
        // Diameters are compared as decimal texts, so the result is the board's own spelling, and
        // of equal holes the first one is kept.
        if (hole.sized() && (smallest.empty() || compareDecimal(hole.diameter, smallest) < 0))
            smallest = hole.diameter;
    }
    return smallest;
}

std::string millimetresFromMil(std::string_view plainMil) {
    // A thousandth of a mil is 0.0000254 mm, so seven decimals hold it exactly. The trimming
    // counts on the text having a decimal point: 5000 mil as 127.0000000 first loses its zeros and
    // then the bare point.
    std::string text = millimetreTextFromMil(plainMil, 7);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::pair<std::string, std::string> outlineExtent(const OutlineLoops &loops) {
    // Tells whether a loop has been counted yet. The first one's bounds are taken as they are;
    // starting from the zeros instead would stretch the extent to the origin. Loops from 100 to
    // 600 and from 700 to 900 in x give a width of 800.000.
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const OutlineLoop &loop : loops.loops) {
        if (loop.nested)
            continue;
        minX = any ? std::min(minX, loop.minX) : loop.minX;
        minY = any ? std::min(minY, loop.minY) : loop.minY;
        maxX = any ? std::max(maxX, loop.maxX) : loop.maxX;
        maxY = any ? std::max(maxY, loop.maxY) : loop.maxY;
        any = true;
    }
    if (!any)
        return {};
    return {milText(maxX - minX), milText(maxY - minY)};
}

std::string gerberJobText(const GerberJobInput &input, const std::vector<ZipEntry> &files) {
    const std::string tool = programName();
    // The program's name is split at its first space into application and version; without a space
    // the whole is the application and the version is empty.
    const std::size_t space = tool.find(' ');
    std::string j = "{\n";
    j += "  \"Header\": {\n";
    j += "    \"GenerationSoftware\": {\n";
    j += "      \"Vendor\": \"Vesk\",\n";
    j += "      \"Application\": " + quoted(tool.substr(0, space)) + ",\n";
    j += "      \"Version\": " +
         quoted(space == std::string::npos ? std::string() : tool.substr(space + 1)) + "\n";
    j += "    }\n";
    j += "  },\n";

    j += "  \"GeneralSpecs\": {\n";
    j += "    \"ProjectId\": {\n";
    j += "      \"Name\": " + quoted(input.projectName) + "\n";
    j += "    },\n";
    // Both extents are needed: a board without an outline has no Size key, rather than one of
    // zero. The numbers go in unquoted, which plain decimal texts allow.
    if (!input.widthMil.empty() && !input.heightMil.empty()) {
        j += "    \"Size\": {\n";
        j += "      \"X\": " + millimetresFromMil(input.widthMil) + ",\n";
        j += "      \"Y\": " + millimetresFromMil(input.heightMil) + "\n";
        j += "    },\n";
    }
    j += "    \"LayerNumber\": " + std::to_string(input.copperLayers) + "\n";
    j += "  },\n";

    // The board holds no clearances, only what it draws: of the format's
    // rules, only the narrowest line, for the outer and the inner layers.
    std::vector<std::pair<std::string_view, std::string>> rules;
    if (!input.smallestTrack.outerMil.empty())
        rules.emplace_back("Outer", millimetresFromMil(input.smallestTrack.outerMil));
    if (!input.smallestTrack.innerMil.empty())
        rules.emplace_back("Inner", millimetresFromMil(input.smallestTrack.innerMil));
    if (!rules.empty()) {
        j += "  \"DesignRules\": [";
        for (std::size_t i = 0; i < rules.size(); ++i) {
            j += i == 0 ? "\n" : ",\n";
            j += "    {\n";
            j += "      \"Layers\": \"" + std::string(rules[i].first) + "\",\n";
            j += "      \"MinLineWidth\": " + rules[i].second + "\n";
            j += "    }";
        }
        j += "\n  ],\n";
    }

    j += "  \"FilesAttributes\": [";
    bool legend[2] = {};
    bool mask[2] = {};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string function = statedAttribute(files[i].bytes, "FileFunction");
        std::string polarity = statedAttribute(files[i].bytes, "FilePolarity");
        if (polarity.empty())
            polarity = "Positive";
        // The functions are compared whole, so a legend or mask enters the stack just when a file
        // states exactly Legend,Top or its like. Side 0 is the top and side 1 the bottom.
        for (int side = 0; side < 2; ++side) {
            const std::string_view end = side == 0 ? ",Top" : ",Bot";
            legend[side] = legend[side] || function == "Legend" + std::string(end);
            mask[side] = mask[side] || function == "Soldermask" + std::string(end);
        }
        j += i == 0 ? "\n" : ",\n";
        j += "    {\n";
        j += "      \"Path\": " + quoted(files[i].name) + ",\n";
        j += "      \"FileFunction\": " + quoted(function) + ",\n";
        j += "      \"FilePolarity\": " + quoted(polarity) + "\n";
        j += "    }";
    }
    j += files.empty() ? "],\n" : "\n  ],\n";

    // The layers from the top down, as the board stacks them.
    std::vector<StackLayer> stack;
    if (legend[0])
        stack.push_back({"Legend", "Top"});
    if (mask[0])
        stack.push_back({"SolderMask", "Top"});
    // A dielectric goes in ahead of each copper layer but the first: two layers give Copper L1,
    // Dielectric L1-L2, Copper L2.
    for (int layer = 1; layer <= input.copperLayers; ++layer) {
        if (layer > 1)
            stack.push_back(
                {"Dielectric", "L" + std::to_string(layer - 1) + "-L" + std::to_string(layer)});
        stack.push_back({"Copper", "L" + std::to_string(layer)});
    }
    if (mask[1])
        stack.push_back({"SolderMask", "Bottom"});
    if (legend[1])
        stack.push_back({"Legend", "Bottom"});
    j += "  \"MaterialStackup\": [";
    for (std::size_t i = 0; i < stack.size(); ++i) {
        j += i == 0 ? "\n" : ",\n";
        j += "    {\n";
        j += "      \"Type\": " + quoted(stack[i].type) + ",\n";
        j += "      \"Name\": " + quoted(stack[i].name) + "\n";
        j += "    }";
    }
    j += "\n  ]\n";
    j += "}\n";
    return j;
}

} // namespace vesk
