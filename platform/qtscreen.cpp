/*
 * Measures the primary screen in twips from its logical dots per inch, asking Qt afresh on each
 * call.
 */
#include "platform/qtscreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vesk {

namespace {

constexpr float TwipsPerInch = 1440.0F;
// What a screen without a usable resolution is taken to have.
constexpr float DefaultDotsPerInch = 96.0F;

float logicalDotsPerInch() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A missing screen counts as 0 and so gets the default, which keeps twipsPerPixel from
    // dividing by zero.
    const float dpi = screen ? static_cast<float>(screen->logicalDotsPerInchX()) : 0.0F;
    return dpi > 0 ? dpi : DefaultDotsPerInch;
}

} // namespace

TwipsSize QtScreen::sizeTwips() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // At 96 dots per inch this is 15, so 1920 by 1080 pixels give 28800 by 16200 twips.
    const float perPixel = twipsPerPixel();
    const QSize pixels = screen->size();
    return {static_cast<float>(pixels.width()) * perPixel,
            static_cast<float>(pixels.height()) * perPixel};
}

float QtScreen::twipsPerPixel() const {
    return TwipsPerInch / logicalDotsPerInch();
}

} // namespace vesk
