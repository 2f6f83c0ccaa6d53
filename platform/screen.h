#pragma once

namespace vesk {

// A size in twips (1/1440 inch), single precision like every position and
// size the windows are given.
struct TwipsSize {
    float width = 0;
    float height = 0;
};

// The screen the main window opens on.
class Screen {
public:
    virtual ~Screen() = default;
    virtual TwipsSize sizeTwips() const = 0;
    // How many twips one device-independent pixel spans (15 at 96 dots per inch).
    virtual float twipsPerPixel() const = 0;
};

} // namespace vesk
