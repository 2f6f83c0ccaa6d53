#include "board/boardmodel.h"
#include "conversion/boardholes.h"
#include "conversion/drillconversion.h"
#include "conversion/scratchdir.h"
#include "modeldump.h"
#include "testboards.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using testing::ScratchDir;

class Model : public ::testing::Test {
protected:
    Result<BoardModel> read(std::string_view board, PartReading reading = PartReading::AtOnce) {
        const std::string path = dir.write("board.pcb", board);
        auto reader = ItemReader::open(path);
        if (!reader)
            return reader.error();
        return readBoardModel(*reader.value(), path, reading);
    }
    BoardModel readOk(std::string_view board) {
        auto got = read(board);
        EXPECT_TRUE(got.ok()) << got.error().message;
        return got.ok() ? std::move(got).value() : BoardModel();
    }
    ScratchDir dir;
};

TEST_F(Model, GivesEveryRecordWithItsFieldsAndLine) {
    const BoardModel model = readOk(testing::EveryRecord);
    std::cout << testing::dumpModel(model);
}

} // namespace
} // namespace vesk
