#pragma once

#include "conversion/filetable.h"
#include "platform/programend.h"

namespace vesk::testing {

// Records that the program would end, and how many files were open then,
// instead of ending the test process.
class RecordingProgramEnd final : public ProgramEnd {
public:
    void endProgram(FileTable &files) override {
        ++calls;
        openFilesAtEnd = files.openCount();
    }

    int calls = 0;
    int openFilesAtEnd = 0;
};

} // namespace vesk::testing
