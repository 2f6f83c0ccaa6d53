#pragma once

namespace vesk {

// The program's abort path: it ends at once, with no question asked. The
// caller closes its files first.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // Removes every window and leaves the event loop, so that no further
    // event of this program runs once the calling handler has returned. The
    // caller returns straight after.
    virtual void endProgram() = 0;
};

} // namespace vesk
