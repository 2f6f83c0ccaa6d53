// The package read back by clients we did not write: unzip takes the zip
// and gives back every entry, and sha256sum checks its manifest. They run
// where the tests run natively, not under wine.

#include "board/boarddrill.h"
#include "fab/drillplan.h"
#include "fab/fabpackage.h"
#include "fab/sha256.h"
#include "fab/zipwriter.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// The archive is made twice and compared byte for byte, then handed to unzip for its own test and
// for each entry's content, and last to Python's zipfile for the header fields that unzip's test
// does not show.
TEST(Zip, UnzipTakesItAndGivesBackEveryEntry) {
    testing::ScratchDir dir;
    // The entries cover no bytes at all, a few bytes, a long run that deflates well, and content
    // that is not text under a name beyond ASCII. That name's literal is split after \xb6 because
    // the "a" of "ard" is a hex digit and would be read as part of the escape.
    const std::vector<ZipEntry> entries = {{"empty.drl", ""},
                                           {"short.drl", "M30\r\n"},
                                           {"long.gbr", std::string(5000, 'G')},
                                           {"b\xc3\xb6"
                                            "ard/F_Cu.gbr",
                                            "G04 \x01\xff*\n"}};
    auto zip = zipArchive(entries);
    ASSERT_TRUE(zip.ok()) << zip.error().message;
    EXPECT_EQ(zipArchive(entries).value(), zip.value());
    const std::string path = dir.write("t.zip", zip.value());
    // With -t unzip unpacks each entry in memory and checks it against its stored CRC.
    const testing::CommandRun test = testing::runCommand(dir, "unzip -t '" + path + "'");
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
    for (const ZipEntry &entry : entries) {
        // With -p unzip writes the entry's bytes and nothing else, so the output can be compared
        // with the entry directly.
        const testing::CommandRun got =
            testing::runCommand(dir, "unzip -p '" + path + "' '" + entry.name + "'");
        EXPECT_EQ(got.output, entry.bytes) << entry.name;
    }
    // In the order given, the name beyond ASCII marked as UTF-8 (Python
    // reads a name so only with the mark); each a plain file rw-r--r--
    // made on Unix, of the format's first day, so that nothing of the
    // machine or the hour of the run is in the bytes; the empty entry
    // stored, the others deflated.
    const testing::CommandRun info = testing::runCommand(
        dir, "PYTHONIOENCODING=utf-8 python3 -c 'import sys, zipfile\n"
             "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
             "    print(i.filename, i.date_time, oct(i.external_attr >> 16), i.create_system,\n"
             "          i.compress_type, len(i.extra), i.comment)' '" +
                 path + "'");
    // After the date come the Unix mode (0o100644, a regular file), the system the entry was made
    // on (3 is Unix), the method (0 stored, 8 deflated), the length of the extra field and the
    // comment.
    EXPECT_EQ(info.output, "empty.drl (1980, 1, 1, 0, 0, 0) 0o100644 3 0 0 b''\n"
                           "short.drl (1980, 1, 1, 0, 0, 0) 0o100644 3 8 0 b''\n"
                           "long.gbr (1980, 1, 1, 0, 0, 0) 0o100644 3 8 0 b''\n"
                           "b\xc3\xb6"
                           "ard/F_Cu.gbr (1980, 1, 1, 0, 0, 0) 0o100644 3 8 0 b''\n");
    // The 5000 bytes of long.gbr would exceed this by themselves if they were kept as they are.
    EXPECT_LT(zip.value().size(), 1000u);
}

// What makePackage gives back: all the outputs, and the bytes of the zip among them once more for
// easy reach. The zip stays empty when the making failed or no output bears its name, so callers
// test that first.
struct Package {
    FabOutputs outputs;
    std::string zip;
};

// Runs a board's text through the model and its drill data to makeFabOutputs, with package and
// netlist both on. Nothing but the plating file's path depends on the scratch folder, so two calls
// with the same folder and board have the same input.
Package makePackage(const testing::ScratchDir &dir, const std::string &board) {
    const BoardModel model = testing::modelOf(dir, board, "nets.pcb");
    const BoardDrill drill = deriveBoardDrill(model);
    FabOptions options;
    options.package = true;
    options.netlist = true;
    // The board's raw text, whose SHA-256 the readme has to give.
    options.boardBytes = board;
    // A full path, though no plating text is set: it gives the making a folder name that must not
    // turn up in the readme.
    options.platingPath = dir.file("nets.plating");
    // The function and polarity stand in G04 comments; the job file has to repeat them for this
    // layer as "Copper,L1,Top" and "Positive".
    options.gerberLayers = {{"nets-F_Cu.gbr",
                             "G04 #@! TF.FileFunction,Copper,L1,Top*\nG04 #@! TF.FilePolarity,"
                             "Positive*\nM02*\n"}};
    auto made = makeFabOutputs(model, drill, options, "nets", "report\r\n", "<svg/>\n");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a function returning void. The early return below does the stopping instead.
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    Package package;
    if (!made.ok())
        return package;
    package.outputs = std::move(made).value();
    for (const ZipEntry &file : package.outputs.files) {
        if (file.name == "nets-fab.zip")
            package.zip = file.bytes;
    }
    return package;
}

// Builds a board with one open and one short, then follows them through the counts, the readme and
// the drill report. The zip is unpacked once, and the later checks read the files from that
// folder.
TEST(FabPackage, OneZipWithEveryFileItsReadmeAndAManifestThatChecks) {
    testing::ScratchDir dir;
    // The copper leaves R3-1 apart from the rest of GND, which makes the open, and joins SIG with
    // OUT, which makes the short.
    const std::string nets = testing::netdefBlock("GND", "R1-1\r\nR2-1\r\nR3-1\r\n") +
                             testing::netdefBlock("SIG", "R1-2\r\nU1-1\r\n") +
                             testing::netdefBlock("OUT", "R2-2\r\nU1-2\r\n");
    const std::string board = testing::netBoard(true, nets);
    const Package package = makePackage(dir, board);
    ASSERT_FALSE(package.zip.empty());
    std::vector<std::string> names;
    for (const ZipEntry &file : package.outputs.files)
        names.push_back(file.name);
    // The Gerber layer, job file, report, picture, readme and manifest are not among the outputs:
    // the listing below finds them inside the zip.
    EXPECT_EQ(names, (std::vector<std::string>{"nets-PTH.drl", "nets-NPTH.drl", "nets.ipc",
                                               "nets-fab.zip"}));
    // The one non-plated hole is why there is an NPTH file at all.
    EXPECT_EQ(package.outputs.plated, 6u);
    EXPECT_EQ(package.outputs.nonPlated, 1u);
    EXPECT_EQ(package.outputs.opens, 1u);
    EXPECT_EQ(package.outputs.shorts, 1u);

    const std::string zip = dir.write("nets-fab.zip", package.zip);
    // -Z1 prints the bare names, one a line, in the archive's order. The manifest comes last; it
    // cannot hold its own digest.
    const testing::CommandRun list = testing::runCommand(dir, "unzip -Z1 '" + zip + "'");
    EXPECT_EQ(list.output, "nets-F_Cu.gbr\nnets-PTH.drl\nnets-NPTH.drl\nnets.gbrjob\nnets.ipc\n"
                           "nets.drr\nnets.svg\nREADME-FAB.md\nMANIFEST.sha256\n");
    EXPECT_EQ(testing::runCommand(dir, "unzip -t '" + zip + "'").status, 0);
    const std::string out = dir.file("unpacked");
    ASSERT_EQ(testing::runCommand(dir, "unzip -q -d '" + out + "' '" + zip + "'").status, 0);
    // sha256sum looks up the manifest's names from the current folder, hence the cd into the
    // unpacked files first.
    const testing::CommandRun check =
        testing::runCommand(dir, "cd '" + out + "' && sha256sum -c MANIFEST.sha256");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("FAILED"), std::string::npos) << check.output;

    const std::string readme = testing::readAll(out + "/README-FAB.md");
    EXPECT_NE(readme.find("- Board file: nets.pcb, SHA-256 " + sha256Hex(board)), std::string::npos)
        << readme;
    EXPECT_EQ(readme.find(dir.str()), std::string::npos) << "the readme names no folder";
    EXPECT_NE(readme.find("- Outline: layer 11: 1 closed loop, 1900 x 1400 mil"), std::string::npos)
        << readme;
    EXPECT_NE(readme.find("- Non-plated: line "), std::string::npos) << readme;
    EXPECT_NE(readme.find("- Open net GND"), std::string::npos) << readme;
    // The place keeps its half mil: 1487.5 is not rounded.
    EXPECT_NE(readme.find("- Short between OUT and SIG at (1200, 1487.5)"), std::string::npos)
        << readme;
    // The job format has no key for the smallest hole: the readme says it.
    EXPECT_NE(readme.find("\r\n- Smallest drilled hole: 20 mil (0.508 mm)\r\n"), std::string::npos)
        << readme;
    EXPECT_NE(readme.find("\r\n- Gerber job file: nets.gbrjob ("), std::string::npos) << readme;
    // It names every other file of the package.
    for (std::size_t at = 0, end; (end = list.output.find('\n', at)) != std::string::npos;
         at = end + 1) {
        // Each name ends in a newline, the last one too, so the loop reaches the manifest before
        // find gives npos.
        const std::string name = list.output.substr(at, end - at);
        // The readme alone is excused from naming itself; the manifest has to be named as well.
        if (name != "README-FAB.md") {
            EXPECT_NE(readme.find(name), std::string::npos) << name << "\n" << readme;
        }
    }
    // The job file is JSON of the job format's own keys alone, that names
    // each Gerber and drill file of the package with its function.
    const testing::CommandRun job = testing::runCommand(
        dir,
        "python3 -c 'import json, sys\n"
        "standard = {\"Header\", \"GenerationSoftware\", \"Vendor\", \"Application\",\n"
        "    \"Version\", \"CreationDate\", \"GeneralSpecs\", \"ProjectId\", \"Name\", \"GUID\",\n"
        "    \"Revision\", \"Size\", \"X\", \"Y\", \"LayerNumber\", \"BoardThickness\", "
        "\"Finish\",\n"
        "    \"DesignRules\", \"Layers\", \"PadToPad\", \"PadToTrack\", \"TrackToTrack\",\n"
        "    \"TrackToRegion\", \"RegionToRegion\", \"MinLineWidth\", \"FilesAttributes\",\n"
        "    \"Path\", \"FileFunction\", \"FilePolarity\", \"MaterialStackup\", \"Type\",\n"
        "    \"Color\", \"Thickness\", \"Material\", \"Notes\"}\n"
        "def keys(v):\n"
        "    if isinstance(v, dict):\n"
        "        for k, x in v.items():\n"
        "            yield k\n"
        "            yield from keys(x)\n"
        "    elif isinstance(v, list):\n"
        "        for x in v:\n"
        "            yield from keys(x)\n"
        "j = json.load(sys.stdin)\n"
        "print(sorted(set(keys(j)) - standard))\n"
        "print(j[\"GeneralSpecs\"][\"LayerNumber\"], j[\"DesignRules\"])\n"
        "for f in j[\"FilesAttributes\"]:\n"
        "    print(f[\"Path\"], f[\"FileFunction\"], f[\"FilePolarity\"])' < '" +
            out + "/nets.gbrjob'");
    EXPECT_EQ(job.status, 0) << job.output;
    // The first line is the list of keys outside the standard set, which has to be empty. The 2 is
    // the layer count, and 0.254 is in millimetres, which is 10 mil.
    EXPECT_EQ(job.output, "[]\n"
                          "2 [{'Layers': 'Outer', 'MinLineWidth': 0.254}]\n"
                          "nets-F_Cu.gbr Copper,L1,Top Positive\n"
                          "nets-PTH.drl Plated,1,2,PTH Positive\n"
                          "nets-NPTH.drl NonPlated,1,2,NPTH Positive\n");
    const std::string drr = testing::readAll(out + "/nets.drr");
    // The report text handed to makePackage's call comes first and unchanged, then a blank line,
    // then the plating section.
    EXPECT_EQ(drr.rfind("report\r\n\r\nPlating\r\n", 0), 0u) << drr;
    // The open names one pin from each separate piece with its position, and the short gives the
    // same point as the readme.
    EXPECT_NE(drr.find("\r\nOpens and shorts\r\nopen: net GND: R1-1 at (1000, 1000) apart from "
                       "R3-1 at (2500, 1000)\r\nshort: nets OUT and SIG joined at (1200, 1487.5)"),
              std::string::npos)
        << drr;
    // Never a .txt: a fab's upload page takes one for a drill file.
    EXPECT_EQ(list.output.find(".txt"), std::string::npos);

    // The same board makes the same bytes.
    EXPECT_EQ(makePackage(dir, board).zip, package.zip);
}

} // namespace
} // namespace vesk
