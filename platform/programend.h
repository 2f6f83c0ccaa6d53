#pragma once

namespace vesk {

class FileTable;

// The program's abort path: it ends at once, with no question asked.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // Closes every file of files, removes every window and leaves the event
    // loop, so that no further event of this program runs once the calling
    // handler has returned. The caller returns straight after.
    virtual void endProgram(FileTable &files) = 0;
};

} // namespace vesk
