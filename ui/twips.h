#pragma once

#include "platform/screen.h"

namespace vesk {

// Twips to the screen's pixels and back, for both windows alike: rounded to
// the nearest pixel, at 15 twips a pixel on a screen that reports no
// resolution.
int toPixels(const Screen &screen, float twips);
float toTwips(const Screen &screen, int pixels);

} // namespace vesk
