#include "fab/layerimage.h"

namespace vesk {

namespace {

ApertureKind kindOf(FlashShape shape, Mil xSize, Mil ySize) {
    switch (shape) {
    case FlashShape::Round:
        return xSize == ySize ? ApertureKind::Circle : ApertureKind::Oval;
    case FlashShape::Rectangle:
        return ApertureKind::Rectangle;
    case FlashShape::Octagon:
        return ApertureKind::Octagon;
    case FlashShape::RoundedRectangle:
        return ApertureKind::RoundedRectangle;
    case FlashShape::Target:
        return ApertureKind::Target;
    case FlashShape::TargetCross:
        return ApertureKind::TargetCross;
    }
    return ApertureKind::Circle;
}

// The point at centre plus radius in the direction of quarter turn `turn`.
Point quarterPoint(Point centre, Mil radius, int turn) {
    switch (turn & 3) {
    case 0:
        return {centre.x + radius, centre.y};
    case 1:
        return {centre.x, centre.y + radius};
    case 2:
        return {centre.x - radius, centre.y};
    default:
        return {centre.x, centre.y - radius};
    }
}

} // namespace

Point arcStart(Point centre, Mil radius, int quarter) {
    return quarterPoint(centre, radius, quarter);
}

Point arcEnd(Point centre, Mil radius, int quarter) {
    return quarterPoint(centre, radius, quarter + 1);
}

std::uint32_t LayerImage::apertureIndex(const Aperture &aperture) {
    const auto [it, added] =
        m_apertureIndex.try_emplace(aperture, static_cast<std::uint32_t>(m_apertures.size()));
    if (added)
        m_apertures.push_back(aperture);
    return it->second;
}

void LayerImage::addDraw(Point from, Point to, Mil width, ApertureFunction function,
                         std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Draw;
    object.polarity = polarity;
    object.aperture = apertureIndex({function, ApertureKind::Circle, width, width});
    object.origin = origin;
    object.a = from;
    object.b = to;
    m_objects.push_back(object);
}

void LayerImage::addArc(Point centre, Mil radius, int quarter, Mil width, ApertureFunction function,
                        std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Arc;
    object.polarity = polarity;
    // An out-of-range quarter is kept as it came, for the writer to refuse.
    object.quarter = static_cast<std::uint8_t>(quarter < 0 || quarter > 3 ? 255 : quarter);
    object.aperture = apertureIndex({function, ApertureKind::Circle, width, width});
    object.origin = origin;
    object.a = centre;
    object.b = {radius, Mil{}};
    m_objects.push_back(object);
}

void LayerImage::addFlash(Point at, FlashShape shape, Mil xSize, Mil ySize,
                          ApertureFunction function, std::uint32_t origin, Polarity polarity) {
    const ApertureKind kind = kindOf(shape, xSize, ySize);
    Object object;
    object.kind = Kind::Flash;
    object.polarity = polarity;
    object.aperture = apertureIndex({function, kind, xSize, ySize});
    object.origin = origin;
    object.a = at;
    m_objects.push_back(object);
}

void LayerImage::addRegion(Point start, std::span<const ContourStep> steps,
                           ApertureFunction function, std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Region;
    object.polarity = polarity;
    object.origin = origin;
    object.a = start;
    object.firstStep = static_cast<std::uint32_t>(m_steps.size());
    object.stepCount = static_cast<std::uint32_t>(steps.size());
    object.regionFunction = function;
    m_steps.insert(m_steps.end(), steps.begin(), steps.end());
    m_objects.push_back(object);
}

} // namespace vesk
