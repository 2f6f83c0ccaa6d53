// A board's name and its pads' names are the board's text, and may hold any
// byte: through the .drl, the .drr and the map they stay what they are, a
// name, and never become a line, a command or markup of the file.

#include "base/nativepath.h"
#include "base/printabletext.h"
#include "board/boardholes.h"
#include "fab/drillmapsvg.h"
#include "fab/drillplan.h"
#include "fab/drillreport.h"
#include "fab/excellon.h"
#include "fab/programname.h"
#include "gerbvrun.h"
#include "scratchdir.h"
#include "xmlreader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace vesk {
namespace {

using testing::ScratchDir;

// Names a reader might take for something else: line ends, drill commands
// and X or Y with a digit, markup, quotes, letters past ASCII, controls.
const std::vector<std::string> &names() {
    static const std::vector<std::string> list = {
        "MAX232",
        "Y2K",
        "X1Y1",
        "a\rb",
        "a\nb",
        "a\r\nb",
        "\r\nX100Y100\r\nM30\r\n",
        "M30",
        "T01C0.5",
        "%",
        "<h1>big<img src=x>",
        "a & b",
        "]]>",
        "it's",
        "tab\tx",
        "M\xc3\xbcller",
        "caf\xe9",
        "esc\x1b[2J",
        "\xc2\x85nel",
        "FILE_FORMAT=4:4",
    };
    return list;
}

// One pad per name, each with a hole as large as its copper, so that each
// name stands in a finding; and a via.
std::string boardWithPadNames(const std::vector<std::string> &padNames) {
    std::string text = "PCB FILE 4\r\n";
    for (std::size_t i = 0; i < padNames.size(); ++i)
        text += "CP\r\n" + std::to_string(1000 * (i + 1)) + " 500 40 40 1 40 1 13\r\n\"" +
                padNames[i] + "\"\r\n";
    return text + "CV\r\n300 400 62 28\r\nENDPCB\r\n";
}

std::vector<std::string> crlfLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a last line without CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
        at = end + 2;
    }
    return lines;
}

struct Outputs {
    std::string drl;
    std::string drr;
    std::string svg;
    BoardDrill board;
};

Outputs outputsOf(const std::string &path) {
    Outputs out;
    auto read = readBoardDrill(path);
    EXPECT_TRUE(read.ok()) << read.error().message;
    if (!read.ok())
        return out;
    out.board = std::move(read).value();
    const DrillPlan plan = planDrilling(out.board, DrillOrder::Shortest);
    auto drl = excellonFile(out.board, plan, path);
    EXPECT_TRUE(drl.ok()) << drl.error().message;
    out.drl = drl.ok() ? drl.value() : std::string();
    out.drr = drillReportText(out.board, plan);
    out.svg = drillMapSvg(out.board, plan, {.drillingPath = true});
    return out;
}

std::string findExecutable(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (std::filesystem::is_regular_file(candidate))
            return candidate.string();
    }
    return {};
}

class BoardText : public ::testing::TestWithParam<std::string> {};

TEST_P(BoardText, NamesStayNamesInTheDrillFileTheReportAndTheMap) {
    ScratchDir dir;
    const std::string boardName = GetParam() + ".pcb";
    const std::string board = boardWithPadNames(names());
    const std::string boardPath = dir.write(boardName, board);
    // Windows refuses control characters and some marks in a file's name.
    if (!std::filesystem::exists(toFsPath(boardPath)))
        GTEST_SKIP() << "this file system takes no file of that name";
    const Outputs out = outputsOf(boardPath);
    // The same board with plain names: the line count every output must keep.
    std::vector<std::string> plainNames;
    for (std::size_t i = 0; i < names().size(); ++i)
        plainNames.push_back("P" + std::to_string(i));
    const Outputs plain = outputsOf(dir.write("plain.pcb", boardWithPadNames(plainNames)));
    ASSERT_EQ(out.board.holes.size(), names().size() + 1);
    for (std::size_t i = 0; i < names().size(); ++i)
        EXPECT_EQ(out.board.holes[i].name, names()[i]);

    // .drl: printable ASCII; every line a command of its own, or one of the
    // three comments, the board's one of them.
    for (const char c : out.drl)
        EXPECT_TRUE((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n') << int(c);
    const std::vector<std::string> drl = crlfLines(out.drl);
    EXPECT_EQ(drl.size(), crlfLines(plain.drl).size());
    const std::regex command(
        "M48|FMAT,2|INCH|%|G90|G05|M30|T[0-9]+(C[0-9.]+)?|X-?[0-9.]+Y-?[0-9.]+");
    std::vector<std::string> comments;
    for (const std::string &line : drl) {
        if (line.starts_with(";"))
            comments.push_back(line);
        else
            EXPECT_TRUE(std::regex_match(line, command)) << line;
    }
    EXPECT_EQ(comments, (std::vector<std::string>{"; DRILL file {" + programName() + "}",
                                                  "; FORMAT={-:-/ absolute / inch / decimal}",
                                                  "; board " + printableAscii(boardName)}));
    if (const std::string gerbv = testing::gerbvPath(); !gerbv.empty()) {
        const auto reading = testing::readWithGerbv(dir, gerbv, dir.write("board.drl", out.drl));
        EXPECT_EQ(reading.errors, "");
        EXPECT_EQ(reading.status, 0);
        EXPECT_EQ(testing::gerbvHits(reading.written), testing::boardHits(out.board));
    }

    // .drr: the lines of the plain board, the names escaped in them.
    const std::vector<std::string> drr = crlfLines(out.drr);
    ASSERT_EQ(drr.size(), crlfLines(plain.drr).size());
    EXPECT_EQ(drr.front(), "Drill report {" + programName() + "} " + printableText(boardName));
    const std::size_t warnings = drr.size() - names().size();
    EXPECT_EQ(drr[warnings - 1], "Warnings");
    for (std::size_t i = 0; i < names().size(); ++i)
        EXPECT_NE(drr[warnings + i].find("pad \"" + printableText(names()[i]) + "\""),
                  std::string::npos)
            << drr[warnings + i];

    // The map: well-formed XML whose texts read back as the board's.
    testing::XmlReader xml(out.svg);
    const auto root = xml.read();
    ASSERT_TRUE(root) << xml.error();
    const auto titles = root->all("title");
    ASSERT_FALSE(titles.empty());
    const bool xmlText = GetParam().find_first_of("\x1b\xe9") == std::string::npos;
    if (xmlText) {
        EXPECT_EQ(titles.front()->text, "Drill map of " + boardName);
    }
    std::vector<std::string> findings;
    for (const testing::XmlElement *marker : root->all("path")) {
        if (marker->attribute("class") == "warning" && !marker->children.empty())
            findings.push_back(marker->children[0]->text);
    }
    std::vector<std::string> expected;
    for (const DrillFinding &finding : planDrilling(out.board, DrillOrder::Sorted).findings)
        expected.push_back(finding.text);
    EXPECT_EQ(findings, expected);
    if (const std::string rsvg = findExecutable("rsvg-convert"); !rsvg.empty()) {
        const std::string svg = dir.write("board.svg", out.svg);
        const std::string command = "'" + rsvg + "' -o '" + dir.file("board.png") + "' '" + svg +
                                    "' 2>'" + dir.file("rsvg.txt") + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(testing::readAll(dir.file("rsvg.txt")), "");
    }

    // Byte for byte the same from one run to the next.
    const Outputs again = outputsOf(dir.file(boardName));
    EXPECT_EQ(again.drl, out.drl);
    EXPECT_EQ(again.drr, out.drr);
    EXPECT_EQ(again.svg, out.svg);
}

INSTANTIATE_TEST_SUITE_P(Names, BoardText, ::testing::ValuesIn([] {
                             std::vector<std::string> all = names();
                             all.push_back("quote\"d");
                             return all;
                         }()));

} // namespace
} // namespace vesk
