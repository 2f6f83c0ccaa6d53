/*
 * Reads boards written out as text into a model and checks records, findings and refusals against
 * expected values. The fixture writes each board under one name in its scratch directory, so a
 * later read replaces the file of an earlier one. Whole readings are compared as a dump, single
 * fields through views of a model the test keeps alive. Refusals are also held against the
 * conversion's own error, and a large board read in parts against the same board read in one
 * piece.
 */
#include "board/boardmodel.h"
#include "conversion/drillconversion.h"
#include "conversion/scratchdir.h"
#include "modeldump.h"
#include "testboards.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using testing::dumpModel;
using testing::ScratchDir;

class Model : public ::testing::Test {
protected:
    // Opens the reader itself instead of passing the path on, so that messages carry the fixed
    // name "board", as in "board:48:", and the dump does not depend on the scratch directory.
    Result<BoardModel> read(std::string_view board, PartReading reading = PartReading::AtOnce) {
        const std::string path = dir.write("board.pcb", board);
        auto reader = ItemReader::open(path);
        if (!reader)
            return reader.error();
        return readBoardModel(*reader.value(), "board", reading);
    }
    std::string dump(std::string_view board, PartReading reading = PartReading::AtOnce) {
        const auto got = read(board, reading);
        // A refusal becomes text too, so a failed comparison shows its reason.
        return got.ok() ? dumpModel(got.value()) : "refused: " + got.error().message;
    }
    ScratchDir dir;
};

constexpr std::string_view EveryRecordDump =
    "padC 9: 1050 1950 62 62 1 28 1 13 [1]\n"
    "padC 12: 1150 1950 62 50 2 0 1 6 [02]\n"
    "padF 25: -5 12.5 100 100 3 40 1 13 [GND]\n"
    "padC 50: 3000 3000 62 62 - 28 1 6 [P1]\n"
    "viaC 22: 1300 1950 40 20 after 2\n"
    "viaF 28: 2000 2100 - - after 3\n"
    "trackC 15: 1000 1900 1200 1900 8 7 1\n"
    "trackF 30: 2000 2100 2500 2100 24 6 -\n"
    "arcC 17: 1100 2000 34 15 8 7\n"
    "arcF 32: 2500 2500 100 3 10 11\n"
    "stringC 19: 1000 1850 48 17 8 7 [U1 top]\n"
    "stringF 34: 2600 -2700 60 16 8 8 [mirrored]\n"
    "componentC 2: [U1] [DIP8] [] 1000 2000 60 1 8 7 1000 2100 60 1 8 7 1050 1950 2 2 2 0-2 "
    "0-1 0-1 0-1 0-1 end 24\n"
    "netC 37: [GND] 1 [U1-1] [J1-2] ( 1050 1950 1) ( 2000 2100 6)\n"
    "board:48: a record the model does not know, the text \"ZZ\", passed over\n"
    "board:50: field 5 of the CP record is the text \"round\", not a number; the record is "
    "kept without it\n"
    "board:53: the CT record ends after 3 fields; it is left out\n"
    "board:55: an ENDCOMP without a COMP before it, passed over\n"
    "extent -5.000000 -2700.000000 3000.000000 3000.000000\n"
    "end 56\n";

TEST_F(Model, GivesEveryRecordWithItsFieldsAndLine) {
    EXPECT_EQ(dump(testing::EveryRecord), EveryRecordDump);
    // dump() gives up its model, so the board is read again and held in got, which the views below
    // need.
    const auto got = read(testing::EveryRecord);
    ASSERT_TRUE(got.ok());
    const BoardModel &model = got.value();
    const ComponentView u1 = model.components()[0];
    EXPECT_EQ(u1.designator().text, "U1");
    EXPECT_EQ(u1.comment().text, "");
    EXPECT_DOUBLE_EQ(u1.commentPlacement().y.mil(), 2100);
    EXPECT_EQ(u1.commentPlacement().layer.toInt(), boardlayer::TopSilkscreen);
    EXPECT_EQ(model.pads()[u1.pads().end - 1].name().text, "02");
    const PadView fp = model.pads()[2];
    EXPECT_TRUE(fp.fForm());
    EXPECT_TRUE(fp.drilled());
    EXPECT_EQ(fp.shape(), PadShape::Octagon);
    EXPECT_DOUBLE_EQ(fp.y().mil(), 12.5);
    EXPECT_EQ(fp.y().text(), "12.5");
    EXPECT_EQ(layerRole(model.pads()[1].layer()), LayerRole::BottomCopper);
    EXPECT_FALSE(model.vias()[1].hasSize());
    EXPECT_EQ(model.arcs()[1].quadrants(), arcquadrant::From0To90 | arcquadrant::From90To180);
    EXPECT_EQ(layerRole(model.arcs()[1].layer()), LayerRole::Outline);
    const StringView mirrored = model.strings()[1];
    EXPECT_TRUE(mirrored.mirrored());
    // Its orientation in the dump is 16: mirrored with no turn, where 17 below adds one.
    EXPECT_EQ(mirrored.quarterTurns(), 0);
    EXPECT_EQ(model.strings()[0].quarterTurns(), 1);
    EXPECT_TRUE(model.strings()[0].mirrored()); // 17: one turn, mirrored
    // The second member, "J1-2", splits at the hyphen into designator and pad.
    const NetMember member = model.nets()[0].member(1);
    EXPECT_EQ(member.designator(), "J1");
    EXPECT_EQ(member.pad(), "2");
    EXPECT_EQ(model.findings()[1].kind, BoardFindingKind::FieldNotNumber);
    EXPECT_EQ(model.findings()[1].field, 5u);
}

// Every line end the item rules know, and a Ctrl-Z that ends the file, read
// alike; a Ctrl-Z before "ENDPCB" ends the board there, as in the conversion.
TEST_F(Model, ReadsEveryLineEndAndStopsAtCtrlZ) {
    const std::string crlf(testing::EveryRecord);
    // What follows the Ctrl-Z in the third board would add a pad if it were read. The \x1a has to
    // stand in a literal of its own, since the C of "CP" would otherwise count as a hex digit of
    // the escape.
    const std::string variants[] = {
        testing::withLineEnds(crlf, "\n"),
        testing::withLineEnds(crlf, "\r"),
        crlf + "\x1a" + "CP\r\n1 2 3 4 5 6 7 13\r\nX\r\n",
        testing::withLineEnds(crlf, "\n") + "\x1a\x1a",
    };
    for (const std::string &board : variants)
        EXPECT_EQ(dump(board), EveryRecordDump);
}

TEST_F(Model, TakesQuotedTextsAcrossLineEnds) {
    const auto got = read("PCB FILE 4\r\nFS\r\n1 2 3 0 5 7\r\n\"two\r\nlines\"\r\n"
                          "FP\r\n10 20 30 30 1 10 1 13\r\n\"a\nb\rc\"\r\nFT\r\n1 2 3 4 5 6 7\r\n"
                          "ENDPCB\r\n");
    ASSERT_TRUE(got.ok()) << got.error().message;
    const BoardModel &model = got.value();
    EXPECT_EQ(model.strings()[0].text().text, "two\r\nlines");
    EXPECT_EQ(model.pads()[0].line(), 6u);
    EXPECT_EQ(model.pads()[0].name().text, "a\nb\rc");
    EXPECT_EQ(model.tracks()[0].line(), 11u);
    EXPECT_EQ(model.endLine(), 13u);
}

// A board the conversion refuses is refused in its words, at its line.
TEST_F(Model, RefusesWhatTheConversionRefuses) {
    const std::pair<std::string_view, const char *> cases[] = {
        {"", "the file is empty"},
        {"PCB FILE 5\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        {"PCB FILE 4\r\nCV\r\n1 2\r\n", ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCOMP\r\nU1\r\nX\r\n\r\n1 2", ":6: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCP\r\n1 2 3\r\n",
         ":3: the board ends inside the CP record that begins on line 2"},
        {"PCB FILE 4\r\nFV\r\n1", ":3: the board ends inside the FV record"},
        {"PCB FILE 4\r\nCS\r\n1 \"a\r\nb\r\n", ":3: the board ends without"},
        {"PCB FILE 4\r\nCV\r\nabc 2\r\nENDPCB\r\n", ":3: the x coordinate of the CV record"},
        {"PCB FILE 4\r\nFP\r\n1\r\n\"a\x01\x1b[2J\" 3 4 5 6 7 13\r\nENDPCB\r\n",
         ":4: the y coordinate of the FP record of line 2 is the text \"a\\x01\\x1b[2J\""},
        {"PCB FILE 4\r\nNETDEF\r\nN\r\n1\r\n(\r\nCP\r\n)\r\n{\r\n1 2 3\r\n}\r\nENDPCB\r\n",
         ":11: the board ends inside the CP record that begins on line 6"},
        {"PCB FILE 4\r\nFT\r\n1 2 3 4 5 6\r\n\x1a"
         "ENDPCB\r\n",
         ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCOMP\r\nCV\r\nU1\r\n1 2\r\nENDPCB\r\n",
         ":4: the x coordinate of the CV record of line 3 is the text \"U1\""},
    };
    for (const auto &[board, message] : cases) {
        SCOPED_TRACE(board);
        const std::string path = dir.write("board.pcb", board);
        // Read by path, not through read(): the message must equal the conversion's to the letter,
        // the file's name included.
        const auto got = readBoardModel(path);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().kind, ErrorKind::BadBoard);
        EXPECT_NE(got.error().message.find(message), std::string::npos) << got.error().message;
        FileTable files;
        const auto conversion = ConvertBoard(files, dir.str(), "board.pcb");
        ASSERT_FALSE(conversion.ok());
        EXPECT_EQ(got.error().message, conversion.error().message);
    }
    EXPECT_EQ(readBoardModel(dir.file("missing.pcb")).error().kind, ErrorKind::NotFound);
}

// What the model cannot take is a finding with its line, and the reading
// goes on.
TEST_F(Model, KeepsWhatItCannotTakeAsFindings) {
    const std::string longName(1 << 20, 'N'); // longer than the reader's buffer
    struct Case {
        std::string body;
        std::vector<std::pair<BoardFindingKind, std::size_t>> findings;
    };
    const Case cases[] = {
        {"COMP\r\nU1\r\nP\r\nC\r\n1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n1 2 3 4 5\r\n"
         "COMP\r\nU2\r\nP\r\nC\r\n1 2 3 4 5 6\r\n1 2 3 4 5 6\r\n1 2 3 4 5\r\n"
         "FT\r\n1 2 3 4 5 6\r\n",
         {{BoardFindingKind::ComponentNotClosed, 2}, {BoardFindingKind::ComponentNotClosed, 9}}},
        {"FA\r\n1 2 3 4 5 6 7 8\r\nFS\r\n1 2 3 4 5 6\r\nCT\r\n1 2 3 4 5 6\r\n",
         {{BoardFindingKind::ExtraFields, 2}, {BoardFindingKind::TextMissing, 4}}},
        {"44 55\r\nFT\r\n1 2 3 4 5 6\r\n", {{BoardFindingKind::StrayItems, 2}}},
        {"NETDEF\r\nGND\r\n1\r\nU1-1\r\n)\r\nFT\r\n1 2 3 4 5 6\r\n",
         {{BoardFindingKind::NetUnreadable, 2}, {BoardFindingKind::UnknownRecord, 5}}},
        {"FP\r\n1 2 3 4 5 6 7 13\r\n" + longName + "\r\nFT\r\n1 2 3 4 5 6\r\n",
         {{BoardFindingKind::TextCut, 2}}},
        {"FT\r\n1 2 3 4 5 " + std::string(300, '7') + "\r\n", {{BoardFindingKind::NumberCut, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        const auto got = read("PCB FILE 4\r\n" + c.body + "ENDPCB\r\n");
        ASSERT_TRUE(got.ok()) << got.error().message;
        std::vector<std::pair<BoardFindingKind, std::size_t>> findings;
        for (const BoardFinding &f : got.value().findings())
            findings.emplace_back(f.kind, f.line);
        EXPECT_EQ(findings, c.findings);
        // Every body holds exactly one track, after the faulty record or in it: in the last case
        // the record with the cut number is itself kept.
        EXPECT_EQ(got.value().tracks().size(), 1u); // the reading went on
    }
    const auto cut = read("PCB FILE 4\r\nFP\r\n1 2 3 4 5 6 7 13\r\n" + longName +
                          "\r\nFT\r\n1 2 3 4 5 6\r\nENDPCB\r\n");
    ASSERT_TRUE(cut.ok());
    // The kept text is the start of the name, and cut tells it from a name that is really that
    // short.
    EXPECT_EQ(cut.value().pads()[0].name().text, longName.substr(0, KeptTextBytes));
    EXPECT_TRUE(cut.value().pads()[0].name().cut);
}

// A large board is read in parts at once, cut inside its components, and
// gives what one reading gives.
TEST_F(Model, ReadInPartsIsReadInOnePiece) {
    const std::string board = testing::largeBoard(24 << 20, 3);
    const auto parts = read(board);
    ASSERT_TRUE(parts.ok()) << parts.error().message;
    // If the board were too small to be cut, both readings would take the same way and the
    // comparison would show nothing.
    EXPECT_GT(parts.value().partCount(), 1u);
    const auto whole = read(board, PartReading::OnePiece);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.value().partCount(), 1u);
    // Findings have to be there for the comparison of the dumps to cover them across parts.
    EXPECT_FALSE(whole.value().findings().empty());
    EXPECT_EQ(dumpModel(parts.value()), dumpModel(whole.value()));
}

} // namespace
} // namespace vesk
