// The package: one zip that unzip takes, its manifest checked by sha256sum,
// its readme, and the same bytes from one making to the next.

#include "board/boarddrill.h"
#include "fab/drillplan.h"
#include "fab/fabpackage.h"
#include "fab/sha256.h"
#include "fab/zipwriter.h"
#include "fabboards.h"
#include "fabtestsupport.h"
#include "files/outputnames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes, the padding's first byte and the 8-byte length come to 65, one too many for a
    // 64-byte block, so the padding spills into a second block.
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Exactly 15625 blocks of 64 bytes, so the padding makes up a block by itself.
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Zip, AnEntryTheArchiveCannotHoldIsRefused) {
    struct Case {
        const char *what;
        std::string name;
        const char *message;
    };
    // The length 7 is given outright because a string made from the bare literal would end at the
    // NUL. 0x10000 is one more than the format's 16-bit name length can hold; 0xFFFF, tried after
    // the loop, still fits.
    const std::vector<Case> cases = {
        {"an empty name", "", "a zip entry's name is empty or holds a NUL"},
        {"a NUL inside the name", std::string("a\0b.gbr", 7),
         "a zip entry's name is empty or holds a NUL"},
        {"a name longer than the format holds", std::string(0x10000, 'n'),
         ": too large for a zip archive of the plain form"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The refused entry stands second, so a good entry before it does not save the archive.
        const auto zip = zipArchive({{"first.gbr", "G04*"}, {c.name, "M02*"}});
        ASSERT_FALSE(zip.ok());
        EXPECT_NE(zip.error().message.find(c.message), std::string::npos) << zip.error().message;
    }
    EXPECT_TRUE(zipArchive({{std::string(0xFFFF, 'n'), "M02*"}}).ok());
    EXPECT_TRUE(zipArchive({}).ok());
}

TEST(FabPackage, AWrongLineOfThePlatingFileRefusesThePackage) {
    testing::ScratchDir dir;
    const std::string board = testing::netBoard(false);
    const BoardModel model = testing::modelOf(dir, board, "nets.pcb");
    FabOptions options;
    options.package = true;
    options.platingText = "# holes\nnpth 2000\n";
    options.platingPath = "nets.plating";
    const auto made = makeFabOutputs(model, deriveBoardDrill(model), options, "nets", "", "");
    ASSERT_FALSE(made.ok());
    // rfind from position 0 can match at the start alone, so the message has to begin with the
    // file and line.
    EXPECT_EQ(made.error().message.rfind("nets.plating:2: ", 0), 0u) << made.error().message;
}

TEST(FabPackage, ItsFilesAreOfTheBoardsOwnSet) {
    // So that the settling after a killed run puts them back with the rest.
    const std::string key = outputSetKey("nets.txt");
    // One name has its case mixed, so the key must come out the same whatever the case.
    for (const char *name : {"nets-PTH.drl", "NETS-npth.DRL", "nets-fab.zip", "nets.ipc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outputSetKey(name), key);
        EXPECT_TRUE(isOwnOutputName(name, key, "nets.pcb"));
    }
    // The ending has to match whole: with PTHX the name does not fall into the board's set.
    EXPECT_NE(outputSetKey("nets-PTHX.drl"), key);
    EXPECT_NE(outputSetKey("other-PTH.drl"), key);
    // A board named like a fab output keeps one key for all its files.
    EXPECT_EQ(outputSetKey("b-fab-fab.zip"), outputSetKey("b-fab.txt"));
}

} // namespace
} // namespace vesk
