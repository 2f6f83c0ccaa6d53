#pragma once

namespace vesk {

// What the numbers of a board's records mean, as far as real boards show it.

// Layer numbers.
namespace boardlayer {
inline constexpr int TopCopper = 1;
inline constexpr int FirstMidCopper = 2;
inline constexpr int LastMidCopper = 5;
inline constexpr int BottomCopper = 6;
inline constexpr int TopSilkscreen = 7;
inline constexpr int BottomSilkscreen = 8;
inline constexpr int FirstPlane = 9;
inline constexpr int LastPlane = 10;
inline constexpr int Outline = 11;
inline constexpr int KeepOut = 12;
inline constexpr int MultiLayer = 13; // through-hole: on every copper layer, and drilled
} // namespace boardlayer

enum class LayerRole {
    TopCopper,
    MidCopper,
    BottomCopper,
    TopSilkscreen,
    BottomSilkscreen,
    Plane,
    Outline,
    KeepOut,
    MultiLayer,
    Unknown,
};

constexpr LayerRole layerRole(int layer) {
    switch (layer) {
    case boardlayer::TopCopper:
        return LayerRole::TopCopper;
    case 2:
    case 3:
    case 4:
    case 5:
        return LayerRole::MidCopper;
    case boardlayer::BottomCopper:
        return LayerRole::BottomCopper;
    case boardlayer::TopSilkscreen:
        return LayerRole::TopSilkscreen;
    case boardlayer::BottomSilkscreen:
        return LayerRole::BottomSilkscreen;
    case 9:
    case 10:
        return LayerRole::Plane;
    case boardlayer::Outline:
        return LayerRole::Outline;
    case boardlayer::KeepOut:
        return LayerRole::KeepOut;
    case boardlayer::MultiLayer:
        return LayerRole::MultiLayer;
    default:
        return LayerRole::Unknown;
    }
}

// Copper on the given copper layer (1 to 6): a record on that layer, or on
// the multi-layer one.
constexpr bool isOnCopperLayer(int recordLayer, int copperLayer) {
    return recordLayer == copperLayer || recordLayer == boardlayer::MultiLayer;
}

// A pad's shape field.
enum class PadShape {
    Round = 1, // an oval when x and y sizes differ
    Rectangle = 2,
    Octagon = 3,
    RoundedRectangle = 4,
    TargetA = 5, // registration targets
    TargetB = 6,
    Unknown = 0,
};

constexpr PadShape padShape(int shape) {
    return shape >= 1 && shape <= 6 ? static_cast<PadShape>(shape) : PadShape::Unknown;
}

// An arc's quadrants: a bit mask, counter-clockwise with x to the right and y
// up; bit 0 the quarter from 0 to 90 degrees, bit 1 from 90 to 180, bit 2
// from 180 to 270, bit 3 from 270 to 360.
namespace arcquadrant {
inline constexpr int From0To90 = 1;
inline constexpr int From90To180 = 2;
inline constexpr int From180To270 = 4;
inline constexpr int From270To360 = 8;
inline constexpr int Full = 15;
} // namespace arcquadrant

constexpr bool arcHasQuadrant(int mask, int quadrant) {
    return quadrant >= 0 && quadrant < 4 && (mask >> quadrant & 1) != 0;
}

// A string's rotation field: quarter turns counter-clockwise (0 to 3), plus
// 16 when the text is mirrored.
inline constexpr int StringMirrored = 16;
constexpr int stringQuarterTurns(int rotation) {
    return rotation & 3;
}
constexpr bool stringMirrored(int rotation) {
    return (rotation & StringMirrored) != 0;
}

} // namespace vesk
