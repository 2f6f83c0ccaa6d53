#include "fab/gerberlayers.h"

#include "board/boardmodel.h"
#include "fab/boardmil.h"
#include "fab/boardoutline.h"
#include "fab/gerberimages.h"
#include "fab/strokefont.h"
#include "files/workerthreads.h"
#include "system/usablecpus.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vesk {

namespace {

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
    return line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(line);
}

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
    if (!x || !y || !radius || !width || *radius <= Mil{} || *width < Mil{} ||
        (view.quadrants() & arcquadrant::Full) == 0)
        return std::nullopt;
    return Arc{{*x, *y}, *radius, *width, view.quadrants()};
}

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

bool isCopper(int layer) {
    return layer >= boardlayer::TopCopper && layer <= boardlayer::BottomCopper;
}

// What the board holds, as the layers need to know it: one pass over every
// record, which is also where each record that cannot be drawn is told of.
struct Survey {
    std::array<bool, GerberExtensions.size()> content{};
    bool drilledCopper = false; // a drilled pad or a via
    bool plane = false;         // a record on a plane layer; the first at planeLine
    std::size_t planeLine = 0;

    // Another kind's findings after these.
    void merge(const Survey &other) {
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = content[i] || other.content[i];
        drilledCopper = drilledCopper || other.drilledCopper;
        if (!plane && other.plane) {
            plane = true;
            planeLine = other.planeLine;
        }
    }
};

// The kinds of record, surveyed each on a thread of its own.
enum class RecordKind : std::size_t { Pads, Vias, Tracks, Arcs, Strings, Components, Count };

void survey(const BoardModel &model, RecordKind kind, Survey &found, Warnings &warnings) {
    const auto mark = [&](Layer layer) {
        found.content[static_cast<std::size_t>(layer)] = true;
    };
    const auto markCopper = [&](int layer) {
        found.content[static_cast<std::size_t>(layer - boardlayer::TopCopper)] = true;
    };
    const auto onPlane = [&](int layer, std::size_t line) {
        if (layerRole(layer) == LayerRole::Plane && !found.plane) {
            found.plane = true;
            found.planeLine = line;
        }
    };
    if (kind == RecordKind::Pads)
        for (const PadView view : model.pads()) {
            const std::optional<Pad> pad = readPad(view);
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
            if (view.drilled())
                found.drilledCopper = true;
            else if (isCopper(pad->layer)) {
                markCopper(pad->layer);
                if (pad->layer == boardlayer::TopCopper)
                    mark(Layer::TopPaste);
                if (pad->layer == boardlayer::BottomCopper)
                    mark(Layer::BottomPaste);
            } else if (layerRole(pad->layer) != LayerRole::Plane)
                warnings.add("a pad on layer " + std::string(view.layerField().text()) +
                                 ", which is no copper layer, is left out",
                             view.line());
        }
    if (kind == RecordKind::Vias)
        for (const ViaView view : model.vias()) {
            if (readVia(view))
                found.drilledCopper = true;
            else
                warnings.add("a via without an exact diameter above zero is left out of the copper",
                             view.line());
        }
    const auto drawnOn = [&](int layer, std::size_t line, std::string_view what) {
        onPlane(layer, line);
        if (isCopper(layer))
            markCopper(layer);
        else if (layer == boardlayer::TopSilkscreen)
            mark(Layer::TopLegend);
        else if (layer == boardlayer::BottomSilkscreen)
            mark(Layer::BottomLegend);
        else if (layerRole(layer) != LayerRole::Outline && layerRole(layer) != LayerRole::KeepOut &&
                 layerRole(layer) != LayerRole::Plane)
            warnings.add(std::string(what) + " on a layer that is neither copper, legend nor "
                                             "outline is left out",
                         line);
    };
    if (kind == RecordKind::Tracks)
        for (const TrackView view : model.tracks()) {
            if (!readTrack(view)) {
                warnings.add("a track whose ends or width are no exact lengths is left out",
                             view.line());
                continue;
            }
            drawnOn(view.layer(), view.line(), "a track");
        }
    if (kind == RecordKind::Arcs)
        for (const ArcView view : model.arcs()) {
            if (!readArc(view)) {
                warnings.add(
                    "an arc whose centre, radius, width or quarters cannot be drawn is left "
                    "out",
                    view.line());
                continue;
            }
            drawnOn(view.layer(), view.line(), "an arc");
        }
    if (kind == RecordKind::Strings)
        for (const StringView view : model.strings()) {
            const std::optional<Text> text = readString(view);
            if (!text) {
                warnings.add("a string whose place or size is no exact length is left out",
                             view.line());
                continue;
            }
            if (!text->text.empty())
                drawnOn(text->layer, view.line(), "a string");
        }
    if (kind == RecordKind::Components)
        for (const ComponentView view : model.components()) {
            const std::optional<Text> text = readDesignator(view);
            if (!text) {
                warnings.add("a designator whose place or size is no exact length is left out",
                             view.line());
                continue;
            }
            if (!text->text.empty())
                drawnOn(text->layer, view.line(), "a designator");
        }
}

// What the board holds, each kind of record on a thread of its own; the
// warnings in the order one pass over the kinds would give them.
Survey survey(const BoardModel &model, Warnings &warnings) {
    constexpr std::size_t kinds = static_cast<std::size_t>(RecordKind::Count);
    std::array<Survey, kinds> found{};
    std::vector<Warnings> told(kinds, Warnings(model.boardPath()));
    runOnThreads(kinds, [&](std::size_t k) {
        survey(model, static_cast<RecordKind>(k), found[k], told[k]);
    });
    Survey all;
    for (std::size_t k = 0; k < kinds; ++k) {
        all.merge(found[k]);
        warnings.merge(told[k]);
    }
    if (all.plane)
        warnings.add("the board uses a plane layer (9 or 10); planes are not written, so the "
                     "Gerber set leaves them out",
                     all.planeLine);
    return all;
}

// One pass over the records for one layer. What cannot be drawn is told
// of on the first pass alone.
class LayerFill {
public:
    LayerFill(const BoardModel &model, const StrokeFont &font, const GerberOptions &options,
              Warnings &warnings)
        : m_model(model), m_font(font), m_options(options), m_warnings(warnings) {}

    void quiet() { m_quiet = true; }

    void copper(GerberImage &image, int layer) {
        for (const PadView view : m_model.pads()) {
            if (!view.drilled() && view.layer() != layer)
                continue;
            const std::optional<Pad> pad = readPad(view);
            if (!pad)
                continue;
            image.flash(pad->at, pad->form, pad->xSize, pad->ySize,
                        view.drilled() ? GerberUse::ComponentPad : GerberUse::SmdPad, pad->origin);
        }
        for (const ViaView view : m_model.vias()) {
            if (const std::optional<Via> via = readVia(view))
                image.flash(via->at, FlashForm::Round, via->diameter, via->diameter,
                            GerberUse::ViaPad, via->origin);
        }
        drawings(image, layer, GerberUse::Conductor);
    }

    // An opening for each pad of the side (copper layer 1 or 6), and each
    // via when they are open, grown by the expansion.
    void mask(GerberImage &image, int layer) {
        const Mil grow = m_options.maskExpansion + m_options.maskExpansion;
        for (const PadView view : m_model.pads()) {
            if (!view.drilled() && view.layer() != layer)
                continue;
            const std::optional<Pad> pad = readPad(view);
            if (!pad)
                continue;
            image.flash(pad->at, pad->form, pad->xSize + grow, pad->ySize + grow, GerberUse::Plain,
                        pad->origin);
        }
        if (m_options.openVias) {
            for (const ViaView view : m_model.vias()) {
                if (const std::optional<Via> via = readVia(view))
                    image.flash(via->at, FlashForm::Round, via->diameter + grow,
                                via->diameter + grow, GerberUse::Plain, via->origin);
            }
        }
    }

    void paste(GerberImage &image, int layer) {
        for (const PadView view : m_model.pads()) {
            if (view.drilled() || view.layer() != layer)
                continue;
            if (const std::optional<Pad> pad = readPad(view))
                image.flash(pad->at, pad->form, pad->xSize, pad->ySize, GerberUse::Plain,
                            pad->origin);
        }
    }

    void legend(GerberImage &image, int layer) { drawings(image, layer, GerberUse::Plain); }

    static void outline(GerberImage &image, const BoardOutline &outline) {
        for (const OutlinePiece &piece : outline.pieces) {
            if (piece.arc)
                image.arc(piece.centre, piece.radius, piece.quarter, piece.width,
                          GerberUse::Profile, originOf(piece.line));
            else
                image.draw(piece.a, piece.b, piece.width, GerberUse::Profile, originOf(piece.line));
        }
    }

private:
    // The tracks, arcs, strings and designators drawn on the layer.
    void drawings(GerberImage &image, int layer, GerberUse use) {
        for (const TrackView view : m_model.tracks()) {
            if (view.layer() != layer)
                continue;
            if (const std::optional<Track> track = readTrack(view))
                image.draw(track->from, track->to, track->width, use, originOf(view.line()));
        }
        for (const ArcView view : m_model.arcs()) {
            if (view.layer() != layer)
                continue;
            const std::optional<Arc> arc = readArc(view);
            if (!arc)
                continue;
            for (int quarter = 0; quarter < 4; ++quarter) {
                if (arcHasQuadrant(arc->quadrants, quarter))
                    image.arc(arc->centre, arc->radius, quarter, arc->width, use,
                              originOf(view.line()));
            }
        }
        for (const StringView view : m_model.strings()) {
            if (view.layer() != layer)
                continue;
            if (const std::optional<Text> text = readString(view))
                write(image, *text, use, view.line(), "string");
        }
        for (const ComponentView view : m_model.components()) {
            const TextPlacement place = view.designatorPlacement();
            if (place.layer.toInt() != layer)
                continue;
            if (const std::optional<Text> text = readDesignator(view))
                write(image, *text, use, view.line(), "designator");
        }
    }

    void write(GerberImage &image, const Text &text, GerberUse use, std::size_t line,
               std::string_view what) {
        if (text.text.empty())
            return;
        const Result<std::size_t> lacking =
            image.text(m_font, text.text, text.at, text.height, text.width, text.rotation, use,
                       originOf(line));
        if (m_quiet)
            return;
        if (!lacking)
            m_warnings.add("a " + std::string(what) + " left out: " + lacking.error().message,
                           line);
        else if (lacking.value() > 0)
            m_warnings.add("a " + std::string(what) +
                               " with characters the stroke font lacks, drawn as '?'",
                           line);
    }

    const BoardModel &m_model;
    const StrokeFont &m_font;
    const GerberOptions &m_options;
    Warnings &m_warnings;
    bool m_quiet = false;
};

// One layer file to make: where it goes in the set and what it is.
struct LayerJob {
    std::size_t index = 0; // into GerberExtensions
    std::string function;
};

struct LayerMade {
    std::optional<Error> error;
    std::string text;
};

// The text of a layer as its job draws it: into the sink opened for it,
// else kept.
Result<std::string> layerText(const BoardModel &model, const StrokeFont &font,
                              const GerberOptions &options, const BoardOutline &outline,
                              const LayerJob &job, Warnings &warnings,
                              const std::function<void(std::string_view)> &sink) {
    const auto layer = static_cast<Layer>(job.index);
    LayerFill fill(model, font, options, warnings);
    const auto draw = [&](GerberImage &image) {
        if (job.index <= static_cast<std::size_t>(Layer::BottomCopper))
            fill.copper(image, boardLayerOf(job.index));
        else if (layer == Layer::TopMask || layer == Layer::BottomMask)
            fill.mask(image,
                      layer == Layer::TopMask ? boardlayer::TopCopper : boardlayer::BottomCopper);
        else if (layer == Layer::TopPaste || layer == Layer::BottomPaste)
            fill.paste(image,
                       layer == Layer::TopPaste ? boardlayer::TopCopper : boardlayer::BottomCopper);
        else if (layer == Layer::TopLegend || layer == Layer::BottomLegend)
            fill.legend(image, layer == Layer::TopLegend ? boardlayer::TopSilkscreen
                                                         : boardlayer::BottomSilkscreen);
        else
            LayerFill::outline(image, outline);
        fill.quiet();
    };
    return GerberImage::streamedFileText(job.function, "", model.boardPath(), draw, sink);
}

// The layers but the outline: which there are, from the survey, and each
// drawn on a thread of its own; their warnings are their own, told after
// the survey's in the layers' order.
Status drawLayers(const BoardModel &model, const StrokeFont &font, const GerberOptions &options,
                  GerberLayerSink *sink, GerberSet &set, Warnings &warnings) {
    Survey found = survey(model, warnings);
    std::array<bool, GerberExtensions.size()> &written = found.content;
    const auto at = [](Layer layer) {
        return static_cast<std::size_t>(layer);
    };
    bool anyCopper = false;
    for (std::size_t copper = 0; copper <= at(Layer::BottomCopper); ++copper)
        anyCopper = anyCopper || written[copper];
    // Drilled copper alone: a one-sided board, as the boards drawn on the
    // bottom alone are.
    if (!anyCopper && found.drilledCopper) {
        written[at(Layer::BottomCopper)] = true;
        warnings.note("nothing but drilled pads and vias is on copper: they are written on "
                      "the bottom copper alone");
    }
    written[at(Layer::TopMask)] = written[at(Layer::TopCopper)];
    written[at(Layer::BottomMask)] = written[at(Layer::BottomCopper)];

    int inner = 0;
    for (std::size_t copper = 1; copper < at(Layer::BottomCopper); ++copper)
        inner += written[copper] ? 1 : 0;
    const int copperCount = 2 + inner;

    std::vector<LayerJob> jobs;
    int innerIndex = 1;
    for (std::size_t i = 0; i < at(Layer::Outline); ++i) {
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
    }
    std::vector<std::function<void(std::string_view)>> sinks(jobs.size());
    if (sink) {
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            auto opened = sink->open(GerberExtensions[jobs[k].index]);
            if (!opened)
                return opened.error();
            sinks[k] = std::move(opened).value();
        }
    }
    std::vector<LayerMade> made(jobs.size());
    std::vector<Warnings> layerWarnings(jobs.size(), Warnings(model.boardPath()));
    const BoardOutline noOutline;
    runOnThreads(std::min<std::size_t>(jobs.size(), usableCpuCount()), [&](std::size_t k) {
        Result<std::string> text =
            layerText(model, font, options, noOutline, jobs[k], layerWarnings[k], sinks[k]);
        if (text)
            made[k].text = std::move(text).value();
        else
            made[k].error = text.error();
    });
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (made[k].error)
            return *made[k].error;
        warnings.merge(layerWarnings[k]);
        set.files.push_back(
            {std::string(GerberExtensions[jobs[k].index]), std::move(made[k].text)});
    }
    return {};
}

} // namespace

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
        std::function<void(std::string_view)> outlineSink;
        if (sink) {
            auto opened = sink->open(profile);
            if (!opened)
                return opened.error();
            outlineSink = std::move(opened).value();
        }
        Warnings none(model.boardPath());
        Result<std::string> text =
            layerText(model, font.value(), options, outline,
                      {GerberExtensions.size() - 1, "Profile,NP"}, none, outlineSink);
        if (!text)
            return text.error();
        set.files.push_back({std::string(profile), std::move(text).value()});
    }
    set.warnings = warnings.lines();
    return set;
}

} // namespace vesk
