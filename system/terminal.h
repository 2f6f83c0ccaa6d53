#pragma once

namespace vesk {

// Whether the program's standard error is a terminal a person watches, so
// that a line redrawn in place (progress) reaches nobody's log file.
bool standardErrorIsTerminal();

} // namespace vesk
