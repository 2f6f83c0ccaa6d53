#pragma once

#include <string>
#include <vector>

namespace vesk {

// The program's arguments after its own name, as UTF-8 text. Windows hands
// main() its arguments in the ANSI code page, which cannot hold every name
// (and which the engine would misread as UTF-8), so there they are read
// again from the wide command line; elsewhere they are argv as it is.
std::vector<std::string> commandLineArguments(int argc, char **argv);

} // namespace vesk
