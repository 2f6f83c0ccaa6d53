#pragma once

#include "platform/programend.h"

namespace vesk {

// Ends the running QApplication with exit code 0. Called before the event
// loop has started, it ends the loop the moment it starts.
class QtProgramEnd final : public ProgramEnd {
public:
    void endProgram() override;
};

} // namespace vesk
