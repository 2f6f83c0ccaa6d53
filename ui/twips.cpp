/*
 * Converts lengths both ways through one shared factor, so the two directions use the same scale.
 */
#include "ui/twips.h"

#include <cmath>

namespace vesk {

namespace {

constexpr float DefaultTwipsPerPixel = 15.0F;

float twipsPerPixel(const Screen &screen) {
    const float perPixel = screen.twipsPerPixel();
    return perPixel > 0 ? perPixel : DefaultTwipsPerPixel;
}

} // namespace

int toPixels(const Screen &screen, float twips) {
    // At 15 twips a pixel, 336 twips is 22.4, giving 22.
    return static_cast<int>(std::lround(twips / twipsPerPixel(screen)));
}

float toTwips(const Screen &screen, int pixels) {
    return static_cast<float>(pixels) * twipsPerPixel(screen);
}

} // namespace vesk
