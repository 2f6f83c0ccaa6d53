#pragma once

#include "board/boardmodel.h"
#include "conversion/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vesk::testing {

// The model of a board written into dir under name.
inline BoardModel modelOf(const ScratchDir &dir, const std::string &board,
                          const std::string &name = "board.pcb") {
    auto model = readBoardModel(dir.write(name, board));
    EXPECT_TRUE(model.ok()) << (model.ok() ? "" : model.error().message);
    return model.ok() ? std::move(model).value() : BoardModel();
}

// A command's exit status and its standard output and error together.
struct CommandRun {
    int status = -1;
    std::string output;
};

inline CommandRun runCommand(const ScratchDir &dir, const std::string &command) {
    const std::string log = dir.file("command-output");
    CommandRun run;
    run.status = std::system((command + " >'" + log + "' 2>&1").c_str());
    run.output = readAll(log);
    return run;
}

} // namespace vesk::testing
