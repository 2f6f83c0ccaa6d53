#pragma once

#include "ui/boardpainter.h"
#include "ui/boardscene.h"

#include <string>

namespace vesk {

// The board as the window shows it (its shown layers, from its side), as an
// SVG document in mil, with a legend of the layers beside it; the same bytes
// for the same board and choices.
std::string boardSvg(const BoardScene &scene, const BoardShown &shown, const std::string &title);

} // namespace vesk
