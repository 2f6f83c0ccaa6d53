/*
 * Turns tracks, arcs, pads, contours and glyphs into uniform Objects and passes each one through a
 * single point, add, which stores it, only tracks the state it leaves, or forwards it to a sink,
 * by the current mode. Each adder except the region's first resolves its aperture to an index, so
 * that the index is valid by the time add looks at it. Images gathered separately can be merged in
 * drawing order. The aperture list, its lookup map and the first origins grow together, so one
 * index serves the list and the origins alike.
 */
#include "fab/layerimage.h"

#include <utility>

namespace vesk {

namespace {

// Round is the one shape whose kind depends on its sizes: 60 by 60 is a circle, 60 by 80 an oval.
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
    // Reached only by a value outside the enumerators.
    return ApertureKind::Circle;
}

// The point at centre plus radius in the direction of quarter turn `turn`.
Point quarterPoint(Point centre, Mil radius, int turn) {
    // The mask wraps the turn: the end of quarter 3 asks for turn 4 and gets turn 0, closing the
    // circle. The radius is only added or subtracted, so the points are exact.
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

std::optional<std::uint32_t> LayerImage::findAperture(const Aperture &aperture) const {
    const auto it = m_apertureIndex.find(aperture);
    if (it == m_apertureIndex.end())
        return std::nullopt;
    return it->second;
}

// Order matters: this state comes first, other second. Place, aperture and polarity are other's,
// but a section of flashes alone sets no mode, so the mode in force before it carries through. One
// inexact part makes the whole inexact.
LayerImage::EndState LayerImage::EndState::then(const EndState &other) const {
    if (!other.any)
        return *this;
    EndState after = other;
    after.exact = exact && other.exact;
    after.arcs = arcs || other.arcs;
    if (!other.moded) {
        after.moded = moded;
        after.arc = arc;
    }
    return after;
}

std::uint32_t LayerImage::apertureIndex(const Aperture &aperture, std::uint32_t origin) {
    // With a numbering image nothing is added here: the index is looked up there, and a miss gives
    // the size of its list, one past the last valid index.
    if (m_numbering) {
        const std::vector<Aperture> &numbered = m_numbering->m_apertures;
        if (m_lastAperture < numbered.size() && numbered[m_lastAperture] == aperture)
            return m_lastAperture;
        const std::optional<std::uint32_t> index = m_numbering->findAperture(aperture);
        if (!index)
            return static_cast<std::uint32_t>(numbered.size());
        m_lastAperture = *index;
        return *index;
    }
    // Neighbouring objects mostly share one aperture.
    if (m_lastAperture < m_apertures.size() && m_apertures[m_lastAperture] == aperture)
        return m_lastAperture;
    // The size is the index the aperture will have if it is new; if it is known, try_emplace
    // leaves the old index and the first origin stands.
    const auto [it, added] =
        m_apertureIndex.try_emplace(aperture, static_cast<std::uint32_t>(m_apertures.size()));
    if (added) {
        m_apertures.push_back(aperture);
        m_firstOrigins.push_back(origin);
    }
    m_lastAperture = it->second;
    return it->second;
}

// Counts in every mode. The steps matter for a region only and need to live just for the call:
// they are copied when kept and handed on as a span when sent.
void LayerImage::add(const Object &object, std::span<const ContourStep> steps) {
    ++m_count;
    if (m_mode == Mode::AperturesOnly) {
        // As the writer will stand after the object (see gerberwriter.cpp).
        m_end.any = true;
        m_end.polarity = object.polarity;
        switch (object.kind) {
        // A region changes neither the place nor the aperture recorded here; exact, once false, is
        // not set again by later objects.
        case Kind::Region:
            m_end.exact = false;
            break;
        case Kind::Draw:
            m_end.aperture = m_apertures[object.aperture];
            m_end.at = object.b;
            m_end.moded = true;
            m_end.arc = false;
            break;
        case Kind::Arc:
            m_end.aperture = m_apertures[object.aperture];
            if (object.quarter > 3 || object.b.x.micromil < 0)
                m_end.exact = false; // refused when written
            else if (object.b.x.micromil == 0)
                m_end.at = object.a; // a dot: flashed
            else {
                m_end.at = arcEnd(object.a, object.b.x, object.quarter);
                m_end.moded = true;
                m_end.arc = true;
                m_end.arcs = true;
            }
            break;
        case Kind::Flash:
            m_end.aperture = m_apertures[object.aperture];
            m_end.at = object.a;
            break;
        }
    }
    switch (m_mode) {
    case Mode::Kept:
        if (object.kind == Kind::Region) {
            // The region's place in the shared step list is stored as an offset, because the list
            // may move in memory as it grows.
            Object kept = object;
            kept.firstStep = static_cast<std::uint32_t>(m_steps.size());
            kept.stepCount = static_cast<std::uint32_t>(steps.size());
            m_steps.insert(m_steps.end(), steps.begin(), steps.end());
            m_objects.push_back(kept);
        } else
            m_objects.push_back(object);
        break;
    case Mode::AperturesOnly:
        break;
    case Mode::Sent:
        m_sink->take(object, steps);
        break;
    }
}

void LayerImage::addDraw(Point from, Point to, Mil width, ApertureFunction function,
                         std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Draw;
    object.polarity = polarity;
    object.aperture = apertureIndex({function, ApertureKind::Circle, width, width}, origin);
    object.origin = origin;
    object.a = from;
    object.b = to;
    add(object);
}

void LayerImage::addArc(Point centre, Mil radius, int quarter, Mil width, ApertureFunction function,
                        std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Arc;
    object.polarity = polarity;
    // An out-of-range quarter is kept as it came, for the writer to refuse.
    object.quarter = static_cast<std::uint8_t>(quarter < 0 || quarter > 3 ? 255 : quarter);
    object.aperture = apertureIndex({function, ApertureKind::Circle, width, width}, origin);
    object.origin = origin;
    object.a = centre;
    // The radius travels in b.x, where add reads it to tell a dot from an arc.
    object.b = {radius, Mil{}};
    add(object);
}

// A round 60 by 60 pad gets the same aperture as a 60 wide draw of the same function, as both are
// circles with equal fields.
void LayerImage::addFlash(Point at, FlashShape shape, Mil xSize, Mil ySize,
                          ApertureFunction function, std::uint32_t origin, Polarity polarity) {
    const ApertureKind kind = kindOf(shape, xSize, ySize);
    Object object;
    object.kind = Kind::Flash;
    object.polarity = polarity;
    object.aperture = apertureIndex({function, kind, xSize, ySize}, origin);
    object.origin = origin;
    object.a = at;
    add(object);
}

// A region has no aperture, so its function travels in the object itself. The contour is not
// checked for closure here.
void LayerImage::addRegion(Point start, std::span<const ContourStep> steps,
                           ApertureFunction function, std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Region;
    object.polarity = polarity;
    object.origin = origin;
    object.a = start;
    object.stepCount = static_cast<std::uint32_t>(steps.size());
    object.regionFunction = function;
    add(object, steps);
}

// Merge sections in drawing order, as both the numbering and the end state depend on it. Walking
// other's apertures by index numbers the new ones as serial drawing would: A, B merged with B, C
// gives A 0, B 1, C 2, with C's origin taken from other. Objects and contour steps are not carried
// over.
void LayerImage::gatherFrom(const LayerImage &other) {
    for (std::size_t i = 0; i < other.m_apertures.size(); ++i)
        apertureIndex(other.m_apertures[i], other.m_firstOrigins[i]);
    for (const auto &[key, strokes] : other.m_glyphs)
        m_glyphs.try_emplace(key, strokes);
    m_count += other.m_count;
    m_end = m_end.then(other.m_end);
}

// The first definition of a key stands; a later one is ignored.
void LayerImage::defineGlyph(const GlyphKey &key, GlyphStrokes strokes) {
    m_glyphs.try_emplace(key, std::move(strokes));
}

// Height and line width go into the aperture's x and y sizes, and glyphStrokes reads them back in
// that order to rebuild the key. The function is not in the key, so one glyph under two functions
// makes two apertures sharing one set of strokes.
void LayerImage::addGlyph(Point at, const GlyphKey &key, ApertureFunction function,
                          std::uint32_t origin, Polarity polarity) {
    Object object;
    object.kind = Kind::Flash;
    object.polarity = polarity;
    object.aperture = apertureIndex(
        {function, ApertureKind::Glyph, key.height, key.lineWidth, key.character, key.rotation},
        origin);
    object.origin = origin;
    object.a = at;
    add(object);
}

// Null also for a glyph that was flashed but not defined. The map keeps its entries in place, so
// the pointer survives later definitions.
const GlyphStrokes *LayerImage::glyphStrokes(const Aperture &aperture) const {
    if (aperture.kind != ApertureKind::Glyph)
        return nullptr;
    const auto it =
        m_glyphs.find({aperture.glyph, aperture.xSize, aperture.ySize, aperture.rotation});
    return it == m_glyphs.end() ? nullptr : &it->second;
}

} // namespace vesk
