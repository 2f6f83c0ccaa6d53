#pragma once

#include "platform/screen.h"

namespace vesk::testing {

// A screen of a scripted size, at 15 twips to a pixel unless told otherwise.
class TestScreen final : public Screen {
public:
    explicit TestScreen(TwipsSize size, float twipsPerPixel = 15.0F)
        : m_size(size), m_twipsPerPixel(twipsPerPixel) {}

    TwipsSize sizeTwips() const override { return m_size; }
    float twipsPerPixel() const override { return m_twipsPerPixel; }

private:
    TwipsSize m_size;
    float m_twipsPerPixel;
};

} // namespace vesk::testing
