#pragma once

#include <string>

namespace vesk {

// True when the file begins as every Gerber file of this tool begins
// (GerberFirstLine): a layer it wrote earlier, and so its to replace or
// remove. False for another program's file and for one that cannot be read.
bool isOwnGerberFile(const std::string &path);

} // namespace vesk
