#pragma once

#include "fab/mil.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace vesk {

// What a fab is told each aperture is for (the X2 .AperFunction values this
// tool uses); None writes no function at all, as on a legend.
enum class ApertureFunction : std::uint8_t {
    None,
    ComponentPad, // a pad of a drilled (through-hole) part
    SmdPad,       // a surface pad whose copper defines it ("SMDPad,CuDef")
    ViaPad,
    Conductor, // tracks and arcs of copper, copper text
    NonConductor,
    Profile,
};

// The pad shapes a board draws, as flashes. Round with x and y sizes that
// differ is an oval.
enum class FlashShape : std::uint8_t {
    Round,
    Rectangle,
    Octagon,          // flat sides along the axes, corners cut by the same amount
    RoundedRectangle, // corners rounded by a quarter of the smaller side
    Target,           // registration target: a circle and an upright cross
    TargetCross,      // the same with the cross turned 45 degrees
};

// A flash's or a draw's aperture as the file defines it.
enum class ApertureKind : std::uint8_t {
    Circle,
    Oval,
    Rectangle,
    Octagon,
    RoundedRectangle,
    Target,
    TargetCross,
    Glyph, // a stroke font's character: a macro of its strokes
};

// A character of the stroke font as it is flashed: the character, the
// height of a capital, the line width and the rotation (a string's, 0 to 3
// plus 16 when mirrored).
struct GlyphKey {
    char character = ' ';
    Mil height;
    Mil lineWidth;
    std::uint8_t rotation = 0;
    friend constexpr auto operator<=>(const GlyphKey &, const GlyphKey &) = default;
};

// A glyph's strokes as the macro draws them: polylines of round ends and
// joins, each point from the place the glyph is flashed at, turned already.
using GlyphStrokes = std::vector<std::vector<Point>>;

struct Aperture {
    ApertureFunction function = ApertureFunction::None;
    ApertureKind kind = ApertureKind::Circle;
    Mil xSize;
    Mil ySize;                 // equal to xSize for a circle; a glyph's line width
    char glyph = ' ';          // a glyph's character; xSize is its height
    std::uint8_t rotation = 0; // a glyph's rotation
    friend constexpr auto operator<=>(const Aperture &, const Aperture &) = default;
};

enum class Polarity : std::uint8_t { Dark, Clear };

// One step of a region's closed contour, from the point the previous step
// ended at; an arc goes around centre to its end.
struct ContourStep {
    enum class Kind : std::uint8_t { Line, ArcCounterClockwise, ArcClockwise };
    Kind kind = Kind::Line;
    Point to;
    Point centre;
};

// The primitives of one Gerber layer, in the order they are to be drawn,
// with their apertures gathered as they come. Adding never fails: what the
// format cannot say is refused, naming the primitive's origin (the board
// line it came from, 0 for none), when the layer is written.
//
// A layer too large to hold is drawn twice instead: once gathering its
// apertures alone, then straight into its file's text, object by object
// (see gerberTextOfPasses in gerberwriter.h).
class LayerImage {
public:
    enum class Kind : std::uint8_t { Draw, Arc, Flash, Region };

    struct Object {
        Kind kind = Kind::Draw;
        Polarity polarity = Polarity::Dark;
        std::uint8_t quarter = 0;    // an arc's quarter, 0 to 3
        std::uint32_t aperture = 0;  // index into apertures(); none for a region
        std::uint32_t origin = 0;    // the board line, for messages
        Point a;                     // draw: start; arc: centre; flash: place
        Point b;                     // draw: end; arc: b.x the radius
        std::uint32_t firstStep = 0; // region: its steps in contourSteps()
        std::uint32_t stepCount = 0;
        ApertureFunction regionFunction = ApertureFunction::None;
    };

    // A straight draw with a round aperture of the given width (a track).
    void addDraw(Point from, Point to, Mil width, ApertureFunction function,
                 std::uint32_t origin = 0, Polarity polarity = Polarity::Dark);

    // One quarter of a circle, counter-clockwise (x right, y up) with a
    // round aperture: quarter 0 from centre + (r, 0) to centre + (0, r),
    // 1 on to centre - (r, 0), 2 to centre - (0, r), 3 back to centre + (r, 0).
    void addArc(Point centre, Mil radius, int quarter, Mil width, ApertureFunction function,
                std::uint32_t origin = 0, Polarity polarity = Polarity::Dark);

    // A pad flashed at its place: xSize by ySize, by shape.
    void addFlash(Point at, FlashShape shape, Mil xSize, Mil ySize, ApertureFunction function,
                  std::uint32_t origin = 0, Polarity polarity = Polarity::Dark);

    // A filled region bounded by the closed contour from start through the
    // steps; the last step must end at start.
    void addRegion(Point start, std::span<const ContourStep> steps, ApertureFunction function,
                   std::uint32_t origin = 0, Polarity polarity = Polarity::Dark);

    // A stroke font's character flashed at its place, as the macro of its
    // strokes: defineGlyph gives them the first time the key is used.
    bool hasGlyph(const GlyphKey &key) const { return m_glyphs.contains(key); }
    void defineGlyph(const GlyphKey &key, GlyphStrokes strokes);
    void addGlyph(Point at, const GlyphKey &key, ApertureFunction function,
                  std::uint32_t origin = 0, Polarity polarity = Polarity::Dark);
    // The strokes of a glyph aperture; none for another kind.
    const GlyphStrokes *glyphStrokes(const Aperture &aperture) const;

    // Where the objects go as they are added, when they are not kept.
    class ObjectSink {
    public:
        virtual void take(const Object &object, std::span<const ContourStep> steps) = 0;

    protected:
        ~ObjectSink() = default;
    };
    // From now on objects are only counted, their apertures gathered.
    void gatherAperturesOnly() { m_mode = Mode::AperturesOnly; }
    // What another image gathered, as if its objects were added after
    // these: its apertures, glyphs and count.
    void gatherFrom(const LayerImage &other);
    // From now on each object goes to the sink as it comes, not kept; its
    // apertures numbered as numbering's, when given (an aperture that
    // image lacks gets an index past its own, for the writer to refuse).
    void sendTo(ObjectSink &sink, const LayerImage *numbering = nullptr) {
        m_mode = Mode::Sent;
        m_sink = &sink;
        m_numbering = numbering;
    }

    // Where a writer stands after the objects gathered so far (kept up
    // while apertures only are gathered), as far as it shapes what it
    // writes next: for a layer written in sections at once, each starting
    // where those before it leave off.
    struct EndState {
        bool any = false;   // an object at all; else nothing below is set
        bool exact = true;  // no region (which leaves more behind)
        bool moded = false; // a draw or an arc of some radius set the mode
        bool arc = false;   // the last mode was an arc's
        bool arcs = false;  // an arc of some radius: multi-quadrant mode is on
        Polarity polarity = Polarity::Dark;
        Aperture aperture; // of the last object
        Point at;          // where the last object ended
        // The state after these and then other's objects.
        EndState then(const EndState &other) const;
    };
    const EndState &endState() const { return m_end; }
    // The index of the aperture, if the image has it.
    std::optional<std::uint32_t> findAperture(const Aperture &aperture) const;

    // Room for this many objects, for a caller that knows the count.
    void reserve(std::size_t objects) {
        if (m_mode == Mode::Kept)
            m_objects.reserve(objects);
    }

    bool empty() const { return m_count == 0; }
    // The objects added, kept or not.
    std::size_t objectCount() const { return m_count; }
    const std::vector<Object> &objects() const { return m_objects; }
    const std::vector<Aperture> &apertures() const { return m_apertures; }
    // The board line of the first object that used each aperture.
    const std::vector<std::uint32_t> &firstOrigins() const { return m_firstOrigins; }
    const std::vector<ContourStep> &contourSteps() const { return m_steps; }

private:
    enum class Mode : std::uint8_t { Kept, AperturesOnly, Sent };

    std::uint32_t apertureIndex(const Aperture &aperture, std::uint32_t origin);
    void add(const Object &object, std::span<const ContourStep> steps = {});

    Mode m_mode = Mode::Kept;
    ObjectSink *m_sink = nullptr;
    const LayerImage *m_numbering = nullptr;
    EndState m_end;
    std::size_t m_count = 0;
    std::vector<Object> m_objects;
    std::vector<Aperture> m_apertures;
    std::vector<std::uint32_t> m_firstOrigins;
    std::map<Aperture, std::uint32_t> m_apertureIndex;
    std::uint32_t m_lastAperture = 0;
    std::vector<ContourStep> m_steps;
    std::map<GlyphKey, GlyphStrokes> m_glyphs;
};

// The two ends of an arc's quarter, exact.
Point arcStart(Point centre, Mil radius, int quarter);
Point arcEnd(Point centre, Mil radius, int quarter);

} // namespace vesk
