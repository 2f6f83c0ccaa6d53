/*
 * Turns a board model into the texts of its Gerber layers in two passes over the records. These
 * are cut into shares, one part of one kind each; survey takes the shares on several threads,
 * finding which layers have content and gathering apertures and warnings. drawLayers merges the
 * findings in share order, decides which layers are written, and has drawShare produce their
 * sections. Both passes draw through RecordDraw and must add the same objects in the same order,
 * because a layer's header is made from the first. makeGerberSet runs this beside the search for
 * the outline, whose file it adds last.
 */
#include "fab/gerberlayers.h"

#include "board/boardmodel.h"
#include "board/partrecords.h"
#include "fab/boardmil.h"
#include "fab/boardoutline.h"
#include "fab/gerberimages.h"
#include "fab/strokefont.h"
#include "files/workerthreads.h"
#include "system/usablecpus.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace vesk {

namespace {

// The values index GerberExtensions, Survey::content and the images of a Gathered, so the order
// here and there must agree. Outline stands last, which is why LayerCount, one less than the
// extensions, covers the rest.
enum class Layer : std::size_t {
    TopCopper, // then the inner layers, up to BottomCopper: board layers 1 to 6
    BottomCopper = 5,
    TopMask,
    BottomMask,
    TopPaste,
    BottomPaste,
    TopLegend,
    BottomLegend,
    Outline,
};

constexpr int boardLayerOf(std::size_t copper) {
    return static_cast<int>(copper) + boardlayer::TopCopper;
}

// Warnings by kind, each told once with its first line and a count, so that
// a board of a million faulty records still gives a few lines.
class Warnings {
public:
    explicit Warnings(std::string board) : m_board(std::move(board)) {}
    void add(std::string_view kind, std::size_t line) {
        // The kind is the whole text of the warning, so two texts that differ, by a pad's layer
        // for instance, are told apart. The line kept is the first one's; later ones just raise
        // the count.
        for (Entry &entry : m_entries) {
            if (entry.kind == kind) {
                ++entry.count;
                return;
            }
        }
        m_entries.push_back({std::string(kind), line, 1});
    }
    void note(std::string text) { m_notes.push_back(m_board + ": " + std::move(text)); }
    // Another's warnings after these, as if they had been added here.
    void merge(const Warnings &other) {
        // The other's notes already begin with the board's path and go in unchanged. For a kind
        // known here the line stays and the counts add up, so the caller's order of merging
        // decides which line is told.
        m_notes.insert(m_notes.end(), other.m_notes.begin(), other.m_notes.end());
        for (const Entry &theirs : other.m_entries) {
            bool found = false;
            for (Entry &entry : m_entries) {
                if (entry.kind == theirs.kind) {
                    entry.count += theirs.count;
                    found = true;
                    break;
                }
            }
            if (!found)
                m_entries.push_back(theirs);
        }
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> lines = m_notes;
        for (const Entry &entry : m_entries) {
            std::string line = m_board + ":" + std::to_string(entry.line) + ": " + entry.kind;
            if (entry.count > 1)
                line += " (" + std::to_string(entry.count - 1) + " more like it)";
            lines.push_back(std::move(line));
        }
        return lines;
    }

private:
    struct Entry {
        std::string kind;
        std::size_t line;
        std::size_t count;
    };
    std::string m_board;
    std::vector<std::string> m_notes;
    std::vector<Entry> m_entries;
};

std::uint32_t originOf(std::size_t line) {
    // A line beyond 32 bits is held at the largest value rather than wrapping round to the number
    // of some other line.
    return line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(line);
}

// A pad with its lengths made exact. knownShape is false when Round was chosen for want of a known
// shape: the pad is still drawn, and survey tells the user.
struct Pad {
    Point at;
    Mil xSize;
    Mil ySize;
    FlashForm form = FlashForm::Round;
    bool knownShape = true;
    int layer = 0;
    std::uint32_t origin = 0;
};

std::optional<Pad> readPad(const PadView &view) {
    const auto x = exactMil(view.x()), y = exactMil(view.y());
    const auto xSize = exactMil(view.xSize()), ySize = exactMil(view.ySize());
    // A pad is refused when a length is not exact or a size is zero or less. Both passes read
    // through here, so a pad refused in the first is left out of the second too.
    if (!x || !y || !xSize || !ySize || *xSize <= Mil{} || *ySize <= Mil{})
        return std::nullopt;
    Pad pad{{*x, *y}, *xSize, *ySize};
    switch (view.shape()) {
    case PadShape::Round:
        pad.form = FlashForm::Round;
        break;
    case PadShape::Rectangle:
        pad.form = FlashForm::Rectangle;
        break;
    case PadShape::Octagon:
        pad.form = FlashForm::Octagon;
        break;
    case PadShape::RoundedRectangle:
        pad.form = FlashForm::RoundedRectangle;
        break;
    case PadShape::TargetA:
        pad.form = FlashForm::Target;
        break;
    case PadShape::TargetB:
        pad.form = FlashForm::TargetCross;
        break;
    case PadShape::Unknown:
        pad.form = FlashForm::Round;
        pad.knownShape = false;
        break;
    }
    pad.layer = view.layer();
    pad.origin = originOf(view.line());
    return pad;
}

struct Via {
    Point at;
    Mil diameter;
    std::uint32_t origin = 0;
};

std::optional<Via> readVia(const ViaView &view) {
    const auto x = exactMil(view.x()), y = exactMil(view.y());
    const auto diameter = exactMil(view.diameter());
    if (!x || !y || !diameter || *diameter <= Mil{})
        return std::nullopt;
    return Via{{*x, *y}, *diameter, originOf(view.line())};
}

struct Track {
    Point from;
    Point to;
    Mil width;
};

std::optional<Track> readTrack(const TrackView &view) {
    const auto x1 = exactMil(view.x1()), y1 = exactMil(view.y1());
    const auto x2 = exactMil(view.x2()), y2 = exactMil(view.y2());
    const auto width = exactMil(view.width());
    // A width of zero passes, unlike a pad's size or a via's diameter; a negative one is refused.
    // The two ends may be the same point.
    if (!x1 || !y1 || !x2 || !y2 || !width || *width < Mil{})
        return std::nullopt;
    return Track{{*x1, *y1}, {*x2, *y2}, *width};
}

struct Arc {
    Point centre;
    Mil radius;
    Mil width;
    int quadrants = 0;
};

std::optional<Arc> readArc(const ArcView &view) {
    const auto x = exactMil(view.xCentre()), y = exactMil(view.yCentre());
    const auto radius = exactMil(view.radius()), width = exactMil(view.width());
    // Besides exact lengths an arc needs a radius above zero and at least one quarter set among
    // the bits of Full; without that test RecordDraw::arc would run through its loop and draw
    // nothing, with no warning given.
    if (!x || !y || !radius || !width || *radius <= Mil{} || *width < Mil{} ||
        (view.quadrants() & arcquadrant::Full) == 0)
        return std::nullopt;
    return Arc{{*x, *y}, *radius, *width, view.quadrants()};
}

// The characters are only viewed, so the model's text must stay in place while this is in use. A
// board's string and a component's designator both take this form and share the rest of the path.
struct Text {
    std::string_view text;
    Point at;
    Mil height;
    Mil width;
    int rotation = 0;
    int layer = 0;
};

std::optional<Text> readText(BoardText text, const BoardNumber &x, const BoardNumber &y,
                             const BoardNumber &height, const BoardNumber &width,
                             const BoardNumber &rotation, int layer) {
    const auto px = exactMil(x), py = exactMil(y);
    const auto h = exactMil(height), w = exactMil(width);
    if (!px || !py || !h || !w)
        return std::nullopt;
    return Text{text.text, {*px, *py}, *h, *w, rotation.toInt(-1), layer};
}

std::optional<Text> readString(const StringView &view) {
    return readText(view.text(), view.x(), view.y(), view.height(), view.width(),
                    view.rotationField(), view.layer());
}

// A designator's placement: x, y, the height of a capital, the rotation (as
// a string's), the line width, the layer.
std::optional<Text> readDesignator(const ComponentView &view) {
    const TextPlacement place = view.designatorPlacement();
    return readText(view.designator(), place.x, place.y, place.height, place.width, place.rotation,
                    place.layer.toInt());
}

// job(0) to job(count - 1), each once, on a thread for each usable CPU at
// most (runOnThreads starts a thread for each job).
template <typename Job> void runOnCpus(std::size_t count, Job job) {
    // The counter hands out the jobs: fetch_add gives a thread a number that no other gets, and a
    // thread stops at the first one not below count. Which thread takes which job, and in what
    // order they end, is open, so a job must write to a place of its own or take a lock. The
    // counter and the job are used by reference, which needs runOnThreads to return after its
    // threads have ended.
    std::atomic<std::size_t> next{0};
    runOnThreads(std::min<std::size_t>(count, usableCpuCount()), [&](std::size_t) {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1))
            job(k);
    });
}

bool isCopper(int layer) {
    return layer >= boardlayer::TopCopper && layer <= boardlayer::BottomCopper;
}

constexpr std::size_t LayerCount = GerberExtensions.size() - 1; // all but the outline

constexpr std::size_t at(Layer layer) {
    return static_cast<std::size_t>(layer);
}

// The copper layer of each side's mask and paste.
constexpr int sideOf(Layer layer) {
    return layer == Layer::TopMask || layer == Layer::TopPaste ? boardlayer::TopCopper
                                                               : boardlayer::BottomCopper;
}

// Whether a pad is flashed on the layer.
constexpr bool padOn(Layer layer, bool drilled, int padLayer) {
    // A surface pad on board layer 1 is on the top copper, top mask and top paste. A drilled pad
    // is on all six copper layers and both masks, whatever its own layer, and on no paste.
    if (at(layer) <= at(Layer::BottomCopper))
        return drilled || padLayer == boardLayerOf(at(layer));
    if (layer == Layer::TopMask || layer == Layer::BottomMask)
        return drilled || padLayer == sideOf(layer);
    if (layer == Layer::TopPaste || layer == Layer::BottomPaste)
        return !drilled && padLayer == sideOf(layer);
    return false;
}

// Whether vias are flashed on the layer.
constexpr bool viasOn(Layer layer, const GerberOptions &options) {
    return at(layer) <= at(Layer::BottomCopper) ||
           ((layer == Layer::TopMask || layer == Layer::BottomMask) && options.openVias);
}

// The set's layer that a track, arc or text of the board layer is drawn
// on, if any.
std::optional<Layer> drawnLayer(int layer) {
    // Copper shifts down by one: board layer 6 gives BottomCopper, 5. Whatever is neither copper
    // nor a silkscreen gives nothing, and drawnOn in survey decides whether that is worth a
    // warning.
    if (isCopper(layer))
        return static_cast<Layer>(layer - boardlayer::TopCopper);
    if (layer == boardlayer::TopSilkscreen)
        return Layer::TopLegend;
    if (layer == boardlayer::BottomSilkscreen)
        return Layer::BottomLegend;
    return std::nullopt;
}

// What each record draws on each layer of the set (the outline aside), the
// same for the layer's two passes and wherever they are made.
class RecordDraw {
public:
    RecordDraw(const StrokeFont &font, const GerberOptions &options)
        : m_font(font), m_options(options) {}

    // Copper gets its side's pads and every drilled one; a mask an opening
    // for each of them, grown by the expansion; paste its side's surface pads.
    void pad(GerberImage &image, Layer layer, const Pad &pad, bool drilled) const {
        if (!padOn(layer, drilled, pad.layer))
            return;
        // The expansion lies on both sides of the pad, so a size grows by twice as much: 60 mil
        // with an expansion of 4 gives an opening of 68.
        const Mil grow = m_options.maskExpansion + m_options.maskExpansion;
        if (at(layer) <= at(Layer::BottomCopper))
            image.flash(pad.at, pad.form, pad.xSize, pad.ySize,
                        drilled ? GerberUse::ComponentPad : GerberUse::SmdPad, pad.origin);
        else if (layer == Layer::TopMask || layer == Layer::BottomMask)
            image.flash(pad.at, pad.form, pad.xSize + grow, pad.ySize + grow, GerberUse::Plain,
                        pad.origin);
        else
            image.flash(pad.at, pad.form, pad.xSize, pad.ySize, GerberUse::Plain, pad.origin);
    }

    // Copper gets every via; a mask an opening for each when they are open.
    void via(GerberImage &image, Layer layer, const Via &via) const {
        if (!viasOn(layer, m_options))
            return;
        const Mil grow = at(layer) <= at(Layer::BottomCopper)
                             ? Mil{}
                             : m_options.maskExpansion + m_options.maskExpansion;
        image.flash(via.at, FlashForm::Round, via.diameter + grow, via.diameter + grow,
                    at(layer) <= at(Layer::BottomCopper) ? GerberUse::ViaPad : GerberUse::Plain,
                    via.origin);
    }

    // Tracks, arcs and texts, on the layer they are drawn on (drawnLayer).
    static void track(GerberImage &image, Layer layer, const Track &track, std::uint32_t origin) {
        image.draw(track.from, track.to, track.width, useOf(layer), origin);
    }

    static void arc(GerberImage &image, Layer layer, const Arc &arc, std::uint32_t origin) {
        // A record may hold up to four quarters, and each one set becomes an object of its own
        // with the same origin. A full circle is four arcs.
        for (int quarter = 0; quarter < 4; ++quarter) {
            if (arcHasQuadrant(arc.quadrants, quarter))
                image.arc(arc.centre, arc.radius, quarter, arc.width, useOf(layer), origin);
        }
    }

    // What a user should hear of the text, if anything.
    std::optional<std::string> text(GerberImage &image, Layer layer, const Text &text,
                                    std::size_t line, std::string_view what) const {
        if (text.text.empty())
            return std::nullopt;
        // The text is drawn by this call, and its result serves for the message alone. survey
        // hands the message on with the line; drawShare ignores it, since the first pass has
        // already told the user.
        const Result<std::size_t> lacking =
            image.text(m_font, text.text, text.at, text.height, text.width, text.rotation,
                       useOf(layer), originOf(line));
        if (!lacking)
            return "a " + std::string(what) + " left out: " + lacking.error().message;
        if (lacking.value() > 0)
            return "a " + std::string(what) +
                   " with characters the stroke font lacks, drawn as '?'";
        return std::nullopt;
    }

    static void outline(GerberImage &image, const BoardOutline &outline) {
        // Pieces go out in the order they have in the outline, and nothing here changes them, so
        // that the two calls streamedFileText makes add the same.
        for (const OutlinePiece &piece : outline.pieces) {
            if (piece.arc)
                image.arc(piece.centre, piece.radius, piece.quarter, piece.width,
                          GerberUse::Profile, originOf(piece.line));
            else
                image.draw(piece.a, piece.b, piece.width, GerberUse::Profile, originOf(piece.line));
        }
    }

private:
    static GerberUse useOf(Layer layer) {
        return at(layer) <= at(Layer::BottomCopper) ? GerberUse::Conductor : GerberUse::Plain;
    }

    const StrokeFont &m_font;
    const GerberOptions &m_options;
};

// What the board holds, as the layers need to know it, and every layer's
// first pass: one pass over every record, which is also where each record
// that cannot be drawn is told of.
struct Survey {
    // Indexed by Layer; survey marks here the layers that a record calls for. The masks are not
    // marked there but follow from the copper in drawLayers.
    std::array<bool, GerberExtensions.size()> content{};
    bool drilledCopper = false; // a drilled pad or a via
    bool plane = false;         // a record on a plane layer; the first at planeLine
    std::size_t planeLine = 0;

    // Another kind's findings after these.
    void merge(const Survey &other) {
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = content[i] || other.content[i];
        drilledCopper = drilledCopper || other.drilledCopper;
        // The plane already held wins, so merging in share order names the first one in that
        // order, even when a later share has found an earlier line.
        if (!plane && other.plane) {
            plane = true;
            planeLine = other.planeLine;
        }
    }
};

// The kinds of record, in the order a layer draws them.
enum class RecordKind : std::size_t { Pads, Vias, Tracks, Arcs, Strings, Components, Count };
constexpr std::size_t KindCount = static_cast<std::size_t>(RecordKind::Count);

// One share's first pass of every layer: its apertures gathered, and what
// its texts tell a user, layer by layer.
struct Gathered {
    // Makes one image and one list of warnings for each layer but the outline, at the layer's
    // index. drawLayers points into the images for its sections, so a Gathered has to live until
    // the last section is written.
    explicit Gathered(const std::string &board) {
        for (std::size_t i = 0; i < LayerCount; ++i) {
            images.push_back(GerberImage::gathering());
            told.emplace_back(board);
        }
    }
    std::vector<GerberImage> images;
    std::vector<Warnings> told;
};

// The model's lists, kept for their iterators, and how many parts each
// came from.
struct Lists {
    explicit Lists(const BoardModel &model)
        : pads(model.pads()), vias(model.vias()), tracks(model.tracks()), arcs(model.arcs()),
          strings(model.strings()), components(model.components()) {}
    std::size_t parts(RecordKind kind) const {
        switch (kind) {
        case RecordKind::Pads:
            return partsOf(pads);
        case RecordKind::Vias:
            return partsOf(vias);
        case RecordKind::Tracks:
            return partsOf(tracks);
        case RecordKind::Arcs:
            return partsOf(arcs);
        case RecordKind::Strings:
            return partsOf(strings);
        case RecordKind::Components:
            return partsOf(components);
        case RecordKind::Count:
            break;
        }
        return 0;
    }
    BoardModel::Pads pads;
    BoardModel::Vias vias;
    BoardModel::Tracks tracks;
    BoardModel::Arcs arcs;
    BoardModel::Strings strings;
    BoardModel::Components components;
};

// One part of one kind of record: the survey's share of a thread.
struct Share {
    RecordKind kind = RecordKind::Pads;
    // Counts from 0 and stays below parts. Both passes hand the pair to PartRecords and rely on
    // getting the same records each time.
    std::size_t part = 0;
    std::size_t parts = 0;
};

// First pass over one share. It writes to found, warnings and gathered, which drawLayers gives to
// this share alone, so shares run side by side without a lock. A record that cannot be read is
// warned of and skipped; a good one adds its apertures to the images of the layers it is drawn on.
void survey(const Lists &lists, const RecordDraw &draw, const Share &share, Survey &found,
            Warnings &warnings, Gathered &gathered) {
    const std::size_t part = share.part;
    const std::size_t parts = share.parts;
    const auto mark = [&](Layer layer) {
        found.content[at(layer)] = true;
    };
    const auto onPlane = [&](int layer, std::size_t line) {
        if (layerRole(layer) == LayerRole::Plane && !found.plane) {
            found.plane = true;
            found.planeLine = line;
        }
    };
    // A track, arc or text on the board layer: its layer in the set, or a
    // warning when it has none.
    const auto drawnOn = [&](int layer, std::size_t line,
                             std::string_view what) -> std::optional<Layer> {
        onPlane(layer, line);
        const std::optional<Layer> drawn = drawnLayer(layer);
        if (drawn)
            mark(*drawn);
        else if (layerRole(layer) != LayerRole::Outline && layerRole(layer) != LayerRole::KeepOut &&
                 layerRole(layer) != LayerRole::Plane)
            warnings.add(std::string(what) + " on a layer that is neither copper, legend nor "
                                             "outline is left out",
                         line);
        return drawn;
    };
    const auto text = [&](const Text &text, std::size_t line, std::string_view what) {
        // An empty text is dropped before its layer is looked at, so it neither marks the layer as
        // having content nor warns of an odd one.
        if (text.text.empty())
            return;
        const std::optional<Layer> layer = drawnOn(text.layer, line, "a " + std::string(what));
        if (!layer)
            return;
        // What the text tells goes to the layer's own list rather than to warnings, so that
        // drawLayers can put these in layer order after the survey's.
        if (std::optional<std::string> told =
                draw.text(gathered.images[at(*layer)], *layer, text, line, what))
            gathered.told[at(*layer)].add(*told, line);
    };
    switch (share.kind) {
    case RecordKind::Pads:
        for (const PadView view : PartRecords(lists.pads, part, parts)) {
            const std::optional<Pad> pad = readPad(view);
            // Planes are noted before the pad is checked, so even a pad that is left out counts
            // towards the plane warning.
            onPlane(view.plane().toInt(), view.line());
            onPlane(view.layer(), view.line());
            if (!pad) {
                warnings.add("a pad whose place or size is no exact length above zero is left out",
                             view.line());
                continue;
            }
            if (!pad->knownShape)
                warnings.add("a pad of shape " + std::string(view.shapeField().text()) +
                                 ", which is none of 1 to 6, is flashed round",
                             view.line());
            // A drilled pad marks no layer, although it is flashed on every copper one: a layer
            // with nothing but drilled pads and vias does not count as used. drawLayers steps in
            // when no copper layer is marked at all.
            const bool drilled = view.drilled();
            if (drilled)
                found.drilledCopper = true;
            else if (isCopper(pad->layer)) {
                mark(static_cast<Layer>(pad->layer - boardlayer::TopCopper));
                // A surface pad on an outer side also calls for paste there. The mask is left to
                // drawLayers, which takes it from the copper.
                if (pad->layer == boardlayer::TopCopper)
                    mark(Layer::TopPaste);
                if (pad->layer == boardlayer::BottomCopper)
                    mark(Layer::BottomPaste);
            } else if (layerRole(pad->layer) != LayerRole::Plane)
                warnings.add("a pad on layer " + std::string(view.layerField().text()) +
                                 ", which is no copper layer, is left out",
                             view.line());
            // Which layers will be written is not known yet, so the pad is offered to all of them
            // and RecordDraw::pad sorts out where it belongs.
            for (std::size_t i = 0; i < LayerCount; ++i)
                draw.pad(gathered.images[i], static_cast<Layer>(i), *pad, drilled);
        }
        break;
    case RecordKind::Vias:
        for (const ViaView view : PartRecords(lists.vias, part, parts)) {
            const std::optional<Via> via = readVia(view);
            if (!via) {
                warnings.add("a via without an exact diameter above zero is left out of the "
                             "copper",
                             view.line());
                continue;
            }
            found.drilledCopper = true;
            for (std::size_t i = 0; i < LayerCount; ++i)
                draw.via(gathered.images[i], static_cast<Layer>(i), *via);
        }
        break;
    case RecordKind::Tracks:
        for (const TrackView view : PartRecords(lists.tracks, part, parts)) {
            const std::optional<Track> track = readTrack(view);
            if (!track) {
                warnings.add("a track whose ends or width are no exact lengths is left out",
                             view.line());
                continue;
            }
            if (const std::optional<Layer> layer = drawnOn(view.layer(), view.line(), "a track"))
                RecordDraw::track(gathered.images[at(*layer)], *layer, *track,
                                  originOf(view.line()));
        }
        break;
    case RecordKind::Arcs:
        for (const ArcView view : PartRecords(lists.arcs, part, parts)) {
            const std::optional<Arc> arc = readArc(view);
            if (!arc) {
                warnings.add("an arc whose centre, radius, width or quarters cannot be drawn is "
                             "left out",
                             view.line());
                continue;
            }
            if (const std::optional<Layer> layer = drawnOn(view.layer(), view.line(), "an arc"))
                RecordDraw::arc(gathered.images[at(*layer)], *layer, *arc, originOf(view.line()));
        }
        break;
    case RecordKind::Strings:
        for (const StringView view : PartRecords(lists.strings, part, parts)) {
            const std::optional<Text> string = readString(view);
            if (!string) {
                warnings.add("a string whose place or size is no exact length is left out",
                             view.line());
                continue;
            }
            text(*string, view.line(), "string");
        }
        break;
    case RecordKind::Components:
        for (const ComponentView view : PartRecords(lists.components, part, parts)) {
            const std::optional<Text> designator = readDesignator(view);
            if (!designator) {
                warnings.add("a designator whose place or size is no exact length is left out",
                             view.line());
                continue;
            }
            text(*designator, view.line(), "designator");
        }
        break;
    case RecordKind::Count:
        break;
    }
}

// One share of a layer's second pass: the records of one part of one kind
// that the layer draws, each into the text as it comes.
void drawShare(const Lists &lists, const RecordDraw &draw, const GerberOptions &options,
               Layer layer, const Share &share, GerberImage &image) {
    // The records and the calls must match survey's for this layer and share, in the same order,
    // since the header's apertures were gathered there. Records that cannot be read are skipped in
    // silence, having been warned of already.
    const std::size_t part = share.part;
    const std::size_t parts = share.parts;
    switch (share.kind) {
    case RecordKind::Pads:
        for (const PadView view : PartRecords(lists.pads, part, parts)) {
            // Tested on the view first, which spares working out exact lengths for pads that are
            // not on this layer; RecordDraw::pad makes the same test again.
            if (!padOn(layer, view.drilled(), view.layer()))
                continue;
            if (const std::optional<Pad> pad = readPad(view))
                draw.pad(image, layer, *pad, view.drilled());
        }
        break;
    case RecordKind::Vias:
        if (!viasOn(layer, options))
            break;
        for (const ViaView view : PartRecords(lists.vias, part, parts)) {
            if (const std::optional<Via> via = readVia(view))
                draw.via(image, layer, *via);
        }
        break;
    case RecordKind::Tracks:
        for (const TrackView view : PartRecords(lists.tracks, part, parts)) {
            // A board layer outside the set gives an empty optional, which equals no layer, so
            // such records are left out here as in the first pass.
            if (drawnLayer(view.layer()) != layer)
                continue;
            if (const std::optional<Track> track = readTrack(view))
                RecordDraw::track(image, layer, *track, originOf(view.line()));
        }
        break;
    case RecordKind::Arcs:
        for (const ArcView view : PartRecords(lists.arcs, part, parts)) {
            if (drawnLayer(view.layer()) != layer)
                continue;
            if (const std::optional<Arc> arc = readArc(view))
                RecordDraw::arc(image, layer, *arc, originOf(view.line()));
        }
        break;
    case RecordKind::Strings:
        for (const StringView view : PartRecords(lists.strings, part, parts)) {
            if (drawnLayer(view.layer()) != layer)
                continue;
            if (const std::optional<Text> text = readString(view))
                draw.text(image, layer, *text, view.line(), "string");
        }
        break;
    case RecordKind::Components:
        for (const ComponentView view : PartRecords(lists.components, part, parts)) {
            if (drawnLayer(view.designatorPlacement().layer.toInt()) != layer)
                continue;
            if (const std::optional<Text> text = readDesignator(view))
                draw.text(image, layer, *text, view.line(), "designator");
        }
        break;
    case RecordKind::Count:
        break;
    }
}

// One layer file to make: where it goes in the set and what it is.
struct LayerJob {
    std::size_t index = 0; // into GerberExtensions
    std::string function;
};

// The layers but the outline: the survey and every layer's first pass, a
// share (a part of one kind of record) at a time on every thread; then each
// layer with content written in sections, a share each, on every thread.
// The warnings are told as one pass over the kinds and then over the
// layers in order would tell them.
Status drawLayers(const BoardModel &model, const StrokeFont &font, const GerberOptions &options,
                  GerberLayerSink *sink, GerberSet &set, Warnings &warnings) {
    const RecordDraw draw(font, options);
    const Lists lists(model);
    std::vector<Share> shares;
    // Kind by kind and part by part, which fixes the order of everything after: with two parts of
    // pads, no vias and one part of tracks, shares 0 and 1 are pads and share 2 is tracks.
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
        const std::size_t parts = lists.parts(static_cast<RecordKind>(kind));
        for (std::size_t part = 0; part < parts; ++part)
            shares.push_back({static_cast<RecordKind>(kind), part, parts});
    }
    std::vector<Survey> surveyed(shares.size());
    std::vector<Warnings> surveyTold(shares.size(), Warnings(model.boardPath()));
    std::vector<Gathered> gathered;
    for (std::size_t k = 0; k < shares.size(); ++k)
        gathered.emplace_back(model.boardPath());
    runOnCpus(shares.size(), [&](std::size_t k) {
        survey(lists, draw, shares[k], surveyed[k], surveyTold[k], gathered[k]);
    });
    Survey found;
    // Merged in share order, not in the order the threads ended, so the same shares give the same
    // warnings with the same first lines.
    for (std::size_t k = 0; k < shares.size(); ++k) {
        found.merge(surveyed[k]);
        warnings.merge(surveyTold[k]);
    }
    if (found.plane)
        warnings.add("the board uses a plane layer (9 or 10); planes are not written, so the "
                     "Gerber set leaves them out",
                     found.planeLine);

    std::array<bool, GerberExtensions.size()> &written = found.content;
    bool anyCopper = false;
    for (std::size_t copper = 0; copper <= at(Layer::BottomCopper); ++copper)
        anyCopper = anyCopper || written[copper];
    // Drilled copper alone: a one-sided board, as the boards drawn on the
    // bottom alone are.
    if (!anyCopper && found.drilledCopper) {
        // Set ahead of the masks below, which copy the copper's marks, so the bottom mask is
        // written as well.
        written[at(Layer::BottomCopper)] = true;
        warnings.note("nothing but drilled pads and vias is on copper: they are written on "
                      "the bottom copper alone");
    }
    // A mask follows its side's copper: with nothing marked on the top copper there is no top
    // mask, and drilled pads alone do not bring one.
    written[at(Layer::TopMask)] = written[at(Layer::TopCopper)];
    written[at(Layer::BottomMask)] = written[at(Layer::BottomCopper)];

    int inner = 0;
    for (std::size_t copper = 1; copper < at(Layer::BottomCopper); ++copper)
        inner += written[copper] ? 1 : 0;
    // The two outer layers count even when one has no file. With board layers 2 and 5 in use the
    // count is 4, and the inner files are numbered without a gap: L2 and L3, with the bottom as
    // L4.
    const int copperCount = 2 + inner;

    std::vector<LayerJob> jobs;
    int innerIndex = 1;
    for (std::size_t i = 0; i < LayerCount; ++i) {
        if (!written[i]) {
            set.unwritten.emplace_back(GerberExtensions[i]);
            continue;
        }
        const auto layer = static_cast<Layer>(i);
        std::string function;
        if (i <= at(Layer::BottomCopper)) {
            const int index = i == at(Layer::TopCopper)      ? 1
                              : i == at(Layer::BottomCopper) ? copperCount
                                                             : ++innerIndex;
            function = gerberCopperFunction(index, copperCount);
        } else if (layer == Layer::TopMask || layer == Layer::BottomMask)
            function = layer == Layer::TopMask ? "Soldermask,Top" : "Soldermask,Bot";
        else if (layer == Layer::TopPaste || layer == Layer::BottomPaste)
            function = layer == Layer::TopPaste ? "Paste,Top" : "Paste,Bot";
        else
            function = layer == Layer::TopLegend ? "Legend,Top" : "Legend,Bot";
        jobs.push_back({i, std::move(function)});
        for (const Gathered &share : gathered)
            warnings.merge(share.told[i]);
    }
    // Each layer in sections, a share of the records each, written on
    // every thread at once and placed in order as they are done: a section
    // done early waits for those before it, so that a layer holds a few
    // sections' text at most.
    struct LayerOut {
        std::optional<GerberLayerSections> sections;
        std::vector<std::size_t> shares; // of each section
        std::function<void(std::string_view)> sink;
        std::string text; // without a sink
        // Guards next, done, refused and failed, and the calls of sink, while sections are being
        // written.
        std::mutex lock;
        std::size_t next = 0; // the first section not placed yet
        std::vector<std::optional<std::string>> done;
        std::vector<std::optional<Error>> refused; // the first in order is told
        bool failed = false;
    };
    // Made at full size and not grown after: a mutex cannot be moved, and the sinks made below
    // refer to their element.
    std::vector<LayerOut> out(jobs.size());
    struct Task {
        std::size_t layer = 0; // into jobs
        std::size_t section = 0;
    };
    std::vector<Task> tasks;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const std::size_t i = jobs[j].index;
        LayerOut &layer = out[j];
        std::vector<const GerberImage *> firstPasses;
        for (std::size_t k = 0; k < shares.size(); ++k) {
            // A share with nothing for this layer gets no section. A section's number is its place
            // among those left, so layer.shares leads back from it to the share.
            if (!gathered[k].images[i].empty()) {
                layer.shares.push_back(k);
                firstPasses.push_back(&gathered[k].images[i]);
            }
        }
        Result<GerberLayerSections> sections = GerberLayerSections::begin(
            std::move(firstPasses), jobs[j].function, "", model.boardPath());
        if (!sections)
            return sections.error();
        layer.sections.emplace(std::move(sections).value());
        if (sink) {
            auto opened = sink->open(GerberExtensions[i]);
            if (!opened)
                return opened.error();
            layer.sink = std::move(opened).value();
        } else
            layer.sink = [&layer](std::string_view bytes) {
                layer.text += bytes;
            };
        layer.sink(layer.sections->takeHeader());
        layer.done.resize(layer.shares.size());
        layer.refused.resize(layer.shares.size());
        for (std::size_t k = 0; k < layer.shares.size(); ++k)
            tasks.push_back({j, k});
    }
    // The tasks of all layers are in one list, so threads done with a small layer go on with a
    // large one. The text is made without the lock, which is taken just to place it.
    runOnCpus(tasks.size(), [&](std::size_t t) {
        const Task &task = tasks[t];
        LayerOut &layer = out[task.layer];
        const auto drawn = static_cast<Layer>(jobs[task.layer].index);
        const Share &share = shares[layer.shares[task.section]];
        Result<std::string> text = layer.sections->section(task.section, [&](GerberImage &image) {
            drawShare(lists, draw, options, drawn, share, image);
        });
        const std::lock_guard<std::mutex> held(layer.lock);
        // A refused section stops its layer from placing more, but the other tasks still run to
        // their end.
        if (!text) {
            layer.refused[task.section] = text.error();
            layer.failed = true;
            return;
        }
        layer.done[task.section] = std::move(text).value();
        // Places as many sections as now follow without a gap. Of sections 0 to 2, if 2 ends first
        // it waits; 0 is placed as soon as it ends; when 1 ends, 1 and then 2 go out. The reset
        // gives up a section's text once it is placed.
        while (!layer.failed && layer.next < layer.done.size() && layer.done[layer.next]) {
            layer.sink(*layer.done[layer.next]);
            layer.done[layer.next].reset();
            ++layer.next;
        }
    });
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        LayerOut &layer = out[j];
        // The errors are looked at in layer and section order, so the one returned does not depend
        // on which thread was first.
        for (const std::optional<Error> &refused : layer.refused) {
            if (refused)
                return *refused;
        }
        // All sections of this layer are in place by now, since the threads have ended and none
        // was refused. With a sink the text handed to the set is empty, as the bytes have gone to
        // the sink.
        layer.sink(GerberLayerSections::footer());
        set.files.push_back({std::string(GerberExtensions[jobs[j].index]), std::move(layer.text)});
    }
    return {};
}

} // namespace

// An error ends this without a set, though a sink may by then have received part of the files.
Result<GerberSet> makeGerberSet(const BoardModel &model, const GerberOptions &options,
                                GerberLayerSink *sink) {
    const Result<StrokeFont> font = StrokeFont::hersheySimplex();
    if (!font)
        return font.error();
    Warnings warnings(model.boardPath());
    GerberSet set;
    // The outline is found while the other layers are drawn.
    BoardOutline outline;
    Status drawn;
    // Job 0 writes outline alone and job 1 writes drawn, set and warnings, so the two need no
    // lock; the outline goes into the set once both have ended. drawLayers starts further threads
    // inside the second.
    runOnThreads(2, [&](std::size_t k) {
        if (k == 0)
            outline = boardOutline(model);
        else
            drawn = drawLayers(model, font.value(), options, sink, set, warnings);
    });
    if (!drawn)
        return drawn.error();
    set.outline = outlineSummary(outline);
    const std::string_view profile = GerberExtensions.back();
    if (outline.source == OutlineSource::None)
        set.unwritten.emplace_back(profile);
    else {
        // Stays empty without a sink, in which case streamedFileText returns the text instead of
        // passing it on.
        std::function<void(std::string_view)> outlineSink;
        if (sink) {
            auto opened = sink->open(profile);
            if (!opened)
                return opened.error();
            outlineSink = std::move(opened).value();
        }
        Result<std::string> text = GerberImage::streamedFileText(
            "Profile,NP", "", model.boardPath(),
            [&outline](GerberImage &image) { RecordDraw::outline(image, outline); }, outlineSink);
        if (!text)
            return text.error();
        set.files.push_back({std::string(profile), std::move(text).value()});
    }
    set.warnings = warnings.lines();
    return set;
}

} // namespace vesk
