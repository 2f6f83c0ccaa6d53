#pragma once

#include "files/filetable.h"
#include "platform/programend.h"

namespace vesk::testing {

// Records that the program would end, and how many files of watched were
// open then, instead of ending the test process.
class RecordingProgramEnd final : public ProgramEnd {
public:
    void endProgram() override {
        ++calls;
        if (watched)
            openFilesAtEnd = watched->openCount();
    }

    const FileTable *watched = nullptr;
    int calls = 0;
    int openFilesAtEnd = -1;
};

} // namespace vesk::testing
