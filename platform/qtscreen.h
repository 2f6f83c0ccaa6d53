#pragma once

#include "platform/screen.h"

namespace vesk {

// The primary screen, measured through its logical dots per inch.
class QtScreen final : public Screen {
public:
    TwipsSize sizeTwips() const override;
    float twipsPerPixel() const override;
};

} // namespace vesk
