/*
 * Turns the objects of one layer image into RS-274X text with X2 attributes. There are three
 * routes: a finished image written in one go, a pass that gathers apertures followed by a second
 * drawing that is written as it comes, or a header, separately written sections and a footer to be
 * joined in that order. Each route goes through Writer, which numbers the apertures first and then
 * turns objects into commands. Gerber commands stay in force until changed, so Writer remembers
 * the polarity, mode, aperture and point it last wrote and leaves out what still holds. A refusal
 * names the board line of the object.
 */
#include "fab/gerberwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <utility>

// The library's own build names the version; another build of the same
// sources need not.
#ifndef VESK_VERSION
#define VESK_VERSION "0"
#endif

namespace vesk {

namespace {

constexpr std::int64_t MicromilPerUnit = 1000;     // a unit is 10^-6 inch
// The header declares four whole and six decimal digits, so a coordinate has at most ten digits:
// 9'999'999'999 units is the last that fits. The limit itself is already refused by units().
constexpr std::int64_t UnitLimit = 10'000'000'000; // 10^4 inches
// The format keeps the D codes below 10 for operations such as D01 to D03, so apertures start
// here. It also leaves 0 free for Writer to mean that no aperture is selected.
constexpr int FirstApertureNumber = 10;
// Far beyond any pad, and small enough for a macro's arithmetic.
constexpr std::int64_t ApertureLimit = 100'000 * Mil::PerMil;
// Macro numbers are written in 10^-12 inch, so that halves, quarters and
// tenths of a size stay exact.
constexpr std::int64_t PicoinchPerMicromil = 1000;
// Decimal places that go with picoinches. A micromil is 10^-9 inch, so a size times
// PicoinchPerMicromil has twelve.
constexpr int PicoinchScale = 12;
// A written layer goes to its sink in pieces of this size.
constexpr std::size_t PieceSize = std::size_t(1) << 20;

// The value of .AperFunction. An empty answer means there is none to write, which writeRegion
// tests to leave out both the setting and the deleting of the attribute.
std::string_view functionText(ApertureFunction function) {
    switch (function) {
    case ApertureFunction::None:
        return {};
    case ApertureFunction::ComponentPad:
        return "ComponentPad";
    case ApertureFunction::SmdPad:
        return "SMDPad,CuDef";
    case ApertureFunction::ViaPad:
        return "ViaPad";
    case ApertureFunction::Conductor:
        return "Conductor";
    case ApertureFunction::NonConductor:
        return "NonConductor";
    case ApertureFunction::Profile:
        return "Profile";
    }
    return {};
}

// Start of a macro's name, to which writeApertures adds the aperture's number, as in OCT12, so
// that no two macros of a layer share a name. Kinds with a standard aperture have no prefix and
// must be handled before the macro branch there.
std::string_view macroPrefix(ApertureKind kind) {
    switch (kind) {
    case ApertureKind::Octagon:
        return "OCT";
    case ApertureKind::RoundedRectangle:
        return "RRECT";
    case ApertureKind::Target:
        return "TARGET";
    case ApertureKind::TargetCross:
        return "TARGETX";
    case ApertureKind::Glyph:
        return "GLYPH";
    default:
        return {};
    }
}

std::string_view objectName(LayerImage::Kind kind) {
    switch (kind) {
    case LayerImage::Kind::Draw:
        return "a draw";
    case LayerImage::Kind::Arc:
        return "an arc";
    case LayerImage::Kind::Flash:
        return "a pad";
    case LayerImage::Kind::Region:
        return "a region";
    }
    return "an object";
}

// The longest 64-bit value takes 20 characters with its sign, so the buffer is always large enough
// and the error code of to_chars needs no check.
void appendInteger(std::string &out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A micromil is 10^-9 inch, so nine decimals give the size exactly, with no rounding and no
// floating point that could differ between runs.
std::string inchText(Mil size) {
    return scaledDecimalText(size.micromil, 9);
}

std::string picoinchText(std::int64_t value) {
    return scaledDecimalText(value, PicoinchScale);
}

// Holds the text and the modal state of one layer or one section. begin() must come before any
// object, since it fills m_numbers; then objects arrive through take() or write(), and finish() or
// finishSection() ends the work. The image and the attributes are held by reference and must
// outlive it. A copy carries the aperture numbers along, which is how sections share them.
class Writer final : public LayerImage::ObjectSink {
public:
    Writer(const LayerImage &image, const GerberLayerAttributes &attributes)
        : m_image(image), m_attributes(attributes) {}

    // The header and the apertures the image has gathered so far, for
    // objectCount objects to come.
    Status begin(std::size_t objectCount) {
        // Pages reserved and never touched cost no memory.
        m_out.reserve(m_sink ? PieceSize + 4096 : 1024 + objectCount * 48);
        if (const Status header = writeHeader(); !header)
            return header;
        // The flash below is a whole drawing in itself: no apertures are numbered, and finish()
        // still adds the end of the file.
        if (m_image.empty()) {
            // gerbv takes a file with no object for another format and
            // fails on it; a flash of no size draws nothing and is read.
            line("G04 This layer draws nothing*");
            line("%ADD10C,0*%");
            line("G01*");
            line("D10*");
            line("X0Y0D03*");
            return {};
        }
        if (const Status apertures = writeApertures(); !apertures)
            return apertures;
        // Stated outright because m_mode starts as G01: setMode would otherwise take the mode as
        // already written and leave it out before the first draw.
        line("G01*");
        return {};
    }

    // From now on the text goes to the sink a piece at a time.
    void sendTo(const GerberTextSink &sink) { m_sink = &sink; }

    // The header written so far, handed over.
    std::string takeText() { return std::exchange(m_out, std::string()); }

    // A section of the layer from here: nothing written yet, as the
    // objects of the sections before it leave the writer.
    void startSection(const LayerImage::EndState &start, std::size_t objectCount) {
        m_out.clear();
        m_out.reserve(1024 + objectCount * 48);
        m_failure.reset();
        m_sink = nullptr;
        // The state set here must be what a reader has reached at the end of the sections before,
        // since commands that seem to be in force are left out. With nothing drawn before, it is
        // the state the header leaves: dark, G01, no aperture and no point.
        m_polarity = start.any ? start.polarity : Polarity::Dark;
        // G03 is the only arc mode to restore: arc objects are drawn counterclockwise, and G02
        // comes only from regions, which GerberSections::begin refuses.
        m_mode = start.moded && start.arc ? "G03" : "G01";
        m_multiQuadrant = start.arcs;
        // Matches no aperture number, so if the last aperture is not found below, the first object
        // simply selects its own again.
        m_aperture = 0;
        m_at.reset();
        if (start.any) {
            if (const std::optional<std::uint32_t> index = m_image.findAperture(start.aperture))
                m_aperture = m_numbers[*index];
            m_at = start.at;
        }
    }

    // The section's text, without the layer's end.
    Result<std::string> finishSection() {
        // The text may end in half a command after a refusal, so the failure has to be looked at
        // before the text is handed out.
        if (m_failure)
            return *m_failure;
        return std::move(m_out);
    }

    // Receives each object as the image is drawn. It has no way to return an error, so the first
    // failure is kept for finish() or finishSection() to report, and later objects are ignored.
    // With a sink, the text leaves once it reaches PieceSize; that is tested only between objects,
    // so a piece may be longer but never splits an object's commands.
    void take(const LayerImage::Object &object, std::span<const ContourStep> steps) override {
        if (m_failure)
            return;
        if (Status written = writeObject(object, steps); !written)
            m_failure = written.error();
        else if (m_sink && m_out.size() >= PieceSize) {
            (*m_sink)(m_out);
            m_out.clear();
        }
    }

    // Ends the layer. With a sink the last piece goes there and the returned text is empty. Pieces
    // sent before a failure are already with the sink, so only the result tells whether the layer
    // is complete.
    Result<std::string> finish() {
        if (m_failure)
            return *m_failure;
        line("M02*");
        if (m_sink) {
            (*m_sink)(m_out);
            return std::string();
        }
        return std::move(m_out);
    }

    const LayerImage &image() const { return m_image; }

    // Writes an image that already holds all its objects. Here a refusal returns at once instead
    // of waiting in m_failure, as this loop can stop while a drawing in progress cannot.
    Result<std::string> write() {
        if (const Status begun = begin(m_image.objects().size()); !begun)
            return begun.error();
        for (const LayerImage::Object &object : m_image.objects()) {
            const auto steps =
                std::span(m_image.contourSteps()).subspan(object.firstStep, object.stepCount);
            const Status written = writeObject(object, steps);
            if (!written)
                return written.error();
        }
        return finish();
    }

private:
    void line(std::string_view text) {
        m_out += text;
        m_out += "\r\n";
    }

    Error refusal(std::uint32_t origin, std::string_view what) const {
        std::string message =
            m_attributes.sourceName.empty() ? "the board" : m_attributes.sourceName;
        if (origin != 0)
            message += ", line " + std::to_string(origin);
        message += ": " + std::string(what) + ": the Gerber layer " + m_attributes.fileFunction +
                   " cannot hold it";
        return Error{ErrorKind::BadBoard, std::move(message)};
    }

    // An asterisk would end the command and a percent sign would open or close an extended one, so
    // neither may stand in a value. Bytes beyond ASCII are refused whether char is signed or not:
    // they are either below a space or above the tilde.
    Status checkAttribute(std::string_view name, std::string_view value) const {
        for (const char c : value) {
            if (c < ' ' || c > '~' || c == '*' || c == '%')
                return Error{ErrorKind::BadArgument, "the Gerber attribute ." + std::string(name) +
                                                         " \"" + std::string(value) +
                                                         "\" holds a character the format cannot"};
        }
        return {};
    }

    // Checks the attributes before the first line is written. They go out as G04 comments marked
    // #@!, which X2 readers understand and older ones skip. The format line sets leading zeros
    // omitted and absolute coordinates of 4.6 digits, and MOIN sets inches; units() and
    // appendInteger depend on both.
    Status writeHeader() {
        if (m_attributes.fileFunction.empty())
            return Error{ErrorKind::BadArgument, "a Gerber layer needs its file function"};
        if (const Status checked = checkAttribute("FileFunction", m_attributes.fileFunction);
            !checked)
            return checked;
        if (const Status checked = checkAttribute("SameCoordinates", m_attributes.sameCoordinates);
            !checked)
            return checked;
        line(std::string(GerberFirstLine) + "vesk-drill," + VESK_VERSION + "*");
        line(m_attributes.sameCoordinates.empty()
                 ? std::string("G04 #@! TF.SameCoordinates*")
                 : "G04 #@! TF.SameCoordinates," + m_attributes.sameCoordinates + "*");
        line("G04 #@! TF.FileFunction," + m_attributes.fileFunction + "*");
        line(m_attributes.polarity == FilePolarity::Positive ? "G04 #@! TF.FilePolarity,Positive*"
                                                             : "G04 #@! TF.FilePolarity,Negative*");
        line("G04 #@! TF.Part,Single*");
        line("%FSLAX46Y46*%");
        line("%MOIN*%");
        return {};
    }

    // What is wrong with the aperture's size, if anything.
    static Status checkSize(const Aperture &aperture) {
        const bool round = aperture.kind == ApertureKind::Circle;
        if (aperture.kind == ApertureKind::Glyph) {
            // A glyph's height may be nothing; its strokes need a width.
            if (aperture.xSize.micromil < 0 || aperture.ySize.micromil <= 0)
                return Error{ErrorKind::BadBoard, "a character " + aperture.xSize.text() +
                                                      " mil high of lines " +
                                                      aperture.ySize.text() + " mil wide"};
            if (std::max(aperture.xSize, aperture.ySize).micromil > ApertureLimit)
                return Error{ErrorKind::BadBoard, "a character " + aperture.xSize.text() +
                                                      " mil high, beyond 100 inches"};
            return {};
        }
        const Mil least = std::min(aperture.xSize, aperture.ySize);
        // A circle may have no size, as it is a valid aperture that draws nothing; the other kinds
        // need both sides above zero.
        if (least.micromil < 0 || (!round && least.micromil == 0))
            return Error{ErrorKind::BadBoard, "an aperture " + aperture.xSize.text() + " by " +
                                                  aperture.ySize.text() + " mil"};
        if (std::max(aperture.xSize, aperture.ySize).micromil > ApertureLimit)
            return Error{ErrorKind::BadBoard, "an aperture " + aperture.xSize.text() + " by " +
                                                  aperture.ySize.text() +
                                                  " mil, beyond 100 inches"};
        return {};
    }

    // The first object that uses the aperture, for a refusal to name.
    std::uint32_t firstOrigin(std::uint32_t aperture) const {
        return m_image.firstOrigins()[aperture];
    }

    // The attribute applies to each aperture defined after it until it is replaced or deleted, so
    // it is written only when the function changes. Going from one function to another needs no
    // delete between them.
    void setApertureFunction(ApertureFunction function) {
        if (function == m_dictionary)
            return;
        if (function == ApertureFunction::None)
            line("G04 #@! TD.AperFunction*");
        else
            line("G04 #@! TA.AperFunction," + std::string(functionText(function)) + "*");
        m_dictionary = function;
    }

    // The macro's primitives, one a line, the last closing the block.
    void writeMacro(const Aperture &aperture, const std::string &name) {
        const std::int64_t w = aperture.xSize.micromil * PicoinchPerMicromil;
        const std::int64_t h = aperture.ySize.micromil * PicoinchPerMicromil;
        const std::int64_t least = std::min(w, h);
        const std::int64_t x = w / 2;
        const std::int64_t y = h / 2;
        const auto t = picoinchText;
        std::vector<std::string> primitives;
        switch (aperture.kind) {
        case ApertureKind::Octagon: {
            // A regular octagon's corner cut is (1 - 1/sqrt 2) of its width,
            // taken of the smaller side, to the nearest 10^-9 inch.
            const std::int64_t leastMicromil =
                std::min(aperture.xSize.micromil, aperture.ySize.micromil);
            // The factor is 1 - 1/sqrt 2 times 10^8, and the added half rounds to nearest. For a
            // 60 mil pad, 60'000'000 micromil gives c = 17'573'593 micromil, so the first corner
            // lies at 30 and -12.426407 mil. At the limit of 10^11 micromil the product is about
            // 2.9 * 10^18, which still fits in 64 bits.
            const std::int64_t c =
                (leastMicromil * 29'289'322 + 50'000'000) / 100'000'000 * PicoinchPerMicromil;
            // Nine points for eight corners: the outline primitive needs its first point repeated
            // at the end.
            const std::pair<std::int64_t, std::int64_t> corners[] = {
                {x, -y + c},  {x, y - c},   {x - c, y},  {-x + c, y}, {-x, y - c},
                {-x, -y + c}, {-x + c, -y}, {x - c, -y}, {x, -y + c}};
            std::string outline = "4,1,8";
            for (const auto &[cx, cy] : corners)
                outline += "," + t(cx) + "," + t(cy);
            primitives.push_back(outline + ",0");
            break;
        }
        case ApertureKind::RoundedRectangle: {
            // The corner radius is a quarter of the smaller side. A 60 by 40 mil pad gets r = 10:
            // bars of 60 by 20 and 40 by 40, and circles 20 wide at 20 and 10 mil from the centre,
            // which fill the four corners.
            const std::int64_t r = least / 4;
            primitives.push_back("21,1," + t(w) + "," + t(h - 2 * r) + ",0,0,0");
            primitives.push_back("21,1," + t(w - 2 * r) + "," + t(h) + ",0,0,0");
            for (const auto &[sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
                primitives.push_back("1,1," + t(2 * r) + "," + t(sx * (x - r)) + "," +
                                     t(sy * (y - r)));
            break;
        }
        case ApertureKind::Target:
        case ApertureKind::TargetCross: {
            // The cross variant is the same figure with both bars turned by 45 degrees. The circle
            // is half the smaller side wide and the bars a tenth of it thick, both exact in
            // picoinches.
            const std::string turn = aperture.kind == ApertureKind::Target ? "0" : "45";
            const std::int64_t bar = least / 10;
            primitives.push_back("1,1," + t(least / 2) + ",0,0");
            primitives.push_back("21,1," + t(w) + "," + t(bar) + ",0,0," + turn);
            primitives.push_back("21,1," + t(bar) + "," + t(h) + ",0,0," + turn);
            break;
        }
        case ApertureKind::Glyph:
            glyphPrimitives(aperture, primitives);
            break;
        default:
            break;
        }
        line("%AM" + name + "*");
        for (std::size_t i = 0; i < primitives.size(); ++i)
            line(primitives[i] + (i + 1 < primitives.size() ? "*" : "*%"));
    }

    // Each stroke as the round aperture would draw it: a circle at each of
    // its points (once each), a line of the width between each two; the
    // points on the Gerber grid, so that the inch is exact.
    void glyphPrimitives(const Aperture &aperture, std::vector<std::string> &primitives) const {
        // Not null here: writeApertures refuses a glyph without strokes before it asks for the
        // macro.
        const GlyphStrokes *strokes = m_image.glyphStrokes(aperture);
        const std::string width = inchText(aperture.ySize);
        std::vector<Point> circles;
        for (const std::vector<Point> &stroke : *strokes) {
            for (std::size_t i = 0; i < stroke.size(); ++i) {
                const Point p = stroke[i];
                if (std::find(circles.begin(), circles.end(), p) == circles.end()) {
                    circles.push_back(p);
                    primitives.push_back("1,1," + width + "," + inchText(p.x) + "," +
                                         inchText(p.y));
                }
                // The line primitive has square ends, so the circles at both points make them
                // round. A repeated point is skipped, as its line would have no length. A stroke
                // of three distinct points gives three circles and two lines.
                if (i > 0 && stroke[i - 1] != p)
                    primitives.push_back("20,1," + width + "," + inchText(stroke[i - 1].x) + "," +
                                         inchText(stroke[i - 1].y) + "," + inchText(p.x) + "," +
                                         inchText(p.y) + ",0");
            }
        }
        // A glyph with no stroke (as a space) still needs a primitive.
        if (primitives.empty())
            primitives.push_back("1,1,0,0,0");
    }

    // Defines the apertures and fills m_numbers, which maps an image's aperture index to its D
    // code. Numbers follow the sorted order, not the order in which the drawing met the apertures:
    // if indices sort as 2, 0, 1, then index 2 becomes D10, 0 becomes D11 and 1 becomes D12.
    Status writeApertures() {
        const std::vector<Aperture> &apertures = m_image.apertures();
        std::vector<std::uint32_t> order(apertures.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&apertures](std::uint32_t a, std::uint32_t b) {
            return apertures[a] < apertures[b];
        });
        m_numbers.assign(apertures.size(), 0);
        int number = FirstApertureNumber;
        for (const std::uint32_t index : order) {
            const Aperture &aperture = apertures[index];
            if (const Status size = checkSize(aperture); !size)
                return refusal(firstOrigin(index), size.error().message);
            if (aperture.kind == ApertureKind::Glyph && !m_image.glyphStrokes(aperture))
                return refusal(firstOrigin(index), "a character whose strokes are not given");
            m_numbers[index] = number;
            setApertureFunction(aperture.function);
            const std::string d = "%ADD" + std::to_string(number);
            switch (aperture.kind) {
            case ApertureKind::Circle:
                line(d + "C," + inchText(aperture.xSize) + "*%");
                break;
            case ApertureKind::Oval:
                line(d + "O," + inchText(aperture.xSize) + "X" + inchText(aperture.ySize) + "*%");
                break;
            case ApertureKind::Rectangle:
                line(d + "R," + inchText(aperture.xSize) + "X" + inchText(aperture.ySize) + "*%");
                break;
            default: {
                const std::string name =
                    std::string(macroPrefix(aperture.kind)) + std::to_string(number);
                // A macro has to be defined before the aperture that names it.
                writeMacro(aperture, name);
                line(d + name + "*%");
                break;
            }
            }
            ++number;
        }
        // Clears the attribute so that the last aperture's function does not carry over into the
        // regions, which set and delete their own.
        setApertureFunction(ApertureFunction::None);
        return {};
    }

    // Converts to the file's grid without rounding. 12.5 mil is 12'500'000 micromil and becomes
    // 12500 units; 12.5001 mil leaves a remainder of 100 and is refused. Negative values work
    // alike, as their remainder is also nonzero off the grid.
    Result<std::int64_t> units(Mil value, std::uint32_t origin, LayerImage::Kind kind) const {
        if (value.micromil % MicromilPerUnit != 0)
            return refusal(origin, std::string(objectName(kind)) + " at " + value.text() +
                                       " mil, finer than a thousandth of a mil");
        const std::int64_t result = value.micromil / MicromilPerUnit;
        if (result >= UnitLimit || result <= -UnitLimit)
            return refusal(origin, std::string(objectName(kind)) + " at " + value.text() +
                                       " mil, beyond 9999 inches");
        return result;
    }

    // "X..Y.." of a point, or a refusal.
    Status appendPoint(std::string &out, Point point, std::uint32_t origin, LayerImage::Kind kind,
                       char xLetter = 'X', char yLetter = 'Y') const {
        // Both values are converted before either is appended, so a refused point leaves no half
        // of itself in the text.
        const Result<std::int64_t> x = units(point.x, origin, kind);
        if (!x)
            return x.error();
        const Result<std::int64_t> y = units(point.y, origin, kind);
        if (!y)
            return y.error();
        out += xLetter;
        appendInteger(out, x.value());
        out += yLetter;
        appendInteger(out, y.value());
        return {};
    }

    // "I..J..": the centre seen from the arc's start.
    Status appendOffset(std::string &out, Point from, Point centre, std::uint32_t origin) const {
        return appendPoint(out, {centre.x - from.x, centre.y - from.y}, origin,
                           LayerImage::Kind::Arc, 'I', 'J');
    }

    void setMode(std::string_view mode) {
        if (mode == m_mode)
            return;
        if (mode != "G01" && !m_multiQuadrant) {
            line("G75*");
            m_multiQuadrant = true;
        }
        line(std::string(mode) + "*");
        m_mode = mode;
    }

    void selectAperture(std::uint32_t index) {
        const int number = m_numbers[index];
        if (number == m_aperture)
            return;
        m_out += 'D';
        appendInteger(m_out, number);
        m_out += "*\r\n";
        m_aperture = number;
    }

    // Moves without drawing, and writes nothing if the point is already current. Draws that join
    // end to end thus cost one command each after the first.
    Status moveTo(Point point, std::uint32_t origin, LayerImage::Kind kind) {
        if (m_at && *m_at == point)
            return {};
        // Written in place: on a refusal the whole text is dropped.
        if (const Status written = appendPoint(m_out, point, origin, kind); !written)
            return written;
        m_out += "D02*\r\n";
        m_at = point;
        return {};
    }

    Status drawTo(Point point, std::uint32_t origin, LayerImage::Kind kind) {
        setMode("G01");
        if (const Status written = appendPoint(m_out, point, origin, kind); !written)
            return written;
        m_out += "D01*\r\n";
        m_at = point;
        return {};
    }

    // Draws from the current point, so the caller must have moved to from beforehand; from itself
    // only serves for the offset. With from at (110, 50) mil and the centre at (100, 50), the
    // offset is I-10000J0.
    Status arcTo(Point from, Point to, Point centre, bool counterClockwise, std::uint32_t origin,
                 LayerImage::Kind kind) {
        setMode(counterClockwise ? "G03" : "G02");
        if (const Status written = appendPoint(m_out, to, origin, kind); !written)
            return written;
        if (const Status written = appendOffset(m_out, from, centre, origin); !written)
            return written;
        m_out += "D01*\r\n";
        m_at = to;
        return {};
    }

    Status flashAt(Point point, std::uint32_t origin, LayerImage::Kind kind) {
        if (const Status written = appendPoint(m_out, point, origin, kind); !written)
            return written;
        m_out += "D03*\r\n";
        m_at = point;
        return {};
    }

    // Writes one closed contour between G36 and G37. Regions use no aperture, so their function is
    // set just for them and deleted again, which leaves m_dictionary true without an update.
    Status writeRegion(const LayerImage::Object &object, std::span<const ContourStep> steps) {
        if (steps.empty() || steps.back().to != object.a)
            return refusal(object.origin, "a region whose outline does not close");
        if (!functionText(object.regionFunction).empty())
            line("G04 #@! TA.AperFunction," + std::string(functionText(object.regionFunction)) +
                 "*");
        line("G36*");
        // A contour must open with a move of its own, so the known point is forgotten; otherwise
        // moveTo would write nothing when the region starts where the last object ended.
        m_at.reset();
        if (const Status moved = moveTo(object.a, object.origin, object.kind); !moved)
            return moved;
        Point from = object.a;
        for (const ContourStep &step : steps) {
            const Status written = step.kind == ContourStep::Kind::Line
                                       ? drawTo(step.to, object.origin, object.kind)
                                       : arcTo(from, step.to, step.centre,
                                               step.kind == ContourStep::Kind::ArcCounterClockwise,
                                               object.origin, object.kind);
            if (!written)
                return written;
            from = step.to;
        }
        line("G37*");
        if (!functionText(object.regionFunction).empty())
            line("G04 #@! TD.AperFunction*");
        return {};
    }

    Status writeObject(const LayerImage::Object &object, std::span<const ContourStep> steps) {
        // Guards the lookup in m_numbers, which covers only the apertures known when begin() ran.
        // A drawing that uses another one in its second pass is refused here.
        if (object.kind != LayerImage::Kind::Region && object.aperture >= m_numbers.size())
            return refusal(object.origin, std::string(objectName(object.kind)) +
                                              " whose aperture the first pass did not see");
        // Written just before the object that needs it, so that no polarity
        // command is ever left without an object after it.
        if (object.polarity != m_polarity) {
            line(object.polarity == Polarity::Dark ? "%LPD*%" : "%LPC*%");
            m_polarity = object.polarity;
        }
        switch (object.kind) {
        case LayerImage::Kind::Draw: {
            selectAperture(object.aperture);
            if (const Status moved = moveTo(object.a, object.origin, object.kind); !moved)
                return moved;
            return drawTo(object.b, object.origin, object.kind);
        }
        case LayerImage::Kind::Arc: {
            if (object.quarter > 3)
                return refusal(object.origin, "an arc quarter other than 0 to 3");
            // An arc object keeps its centre in a and its radius in b.x.
            const Mil radius = object.b.x;
            if (radius.micromil < 0)
                return refusal(object.origin, "an arc of radius " + radius.text() + " mil");
            selectAperture(object.aperture);
            // A quarter of no radius is a dot: a flash of the same aperture.
            if (radius.micromil == 0)
                return flashAt(object.a, object.origin, object.kind);
            const Point from = arcStart(object.a, radius, object.quarter);
            if (const Status moved = moveTo(from, object.origin, object.kind); !moved)
                return moved;
            return arcTo(from, arcEnd(object.a, radius, object.quarter), object.a, true,
                         object.origin, object.kind);
        }
        case LayerImage::Kind::Flash:
            selectAperture(object.aperture);
            return flashAt(object.a, object.origin, object.kind);
        case LayerImage::Kind::Region:
            return writeRegion(object, steps);
        }
        return {};
    }

    const LayerImage &m_image;
    const GerberLayerAttributes &m_attributes;
    std::string m_out;
    std::vector<int> m_numbers;
    // The function now attached to new apertures; None again once writeApertures has succeeded.
    ApertureFunction m_dictionary = ApertureFunction::None;
    Polarity m_polarity = Polarity::Dark;
    std::string_view m_mode = "G01";
    bool m_multiQuadrant = false;
    int m_aperture = 0;
    // The reader's current point, empty while it is unknown or must not be relied on; the next
    // moveTo then always writes a move.
    std::optional<Point> m_at;
    // The first refusal met by take(); once set, nothing more is written.
    std::optional<Error> m_failure;
    // Not owned, and null when the text is gathered in m_out instead. The sink must live until
    // finish() has returned.
    const GerberTextSink *m_sink = nullptr;
};

} // namespace

// Layers count from 1. Layer 3 of 4 gives "Copper,L3,Inr"; the only layer of a one-layer board is
// Top, as that is tested first.
std::string copperFileFunction(int index, int layerCount) {
    const std::string_view side = index == 1 ? "Top" : index == layerCount ? "Bot" : "Inr";
    return "Copper,L" + std::to_string(index) + "," + std::string(side);
}

Result<std::string> gerberText(const LayerImage &image, const GerberLayerAttributes &attributes) {
    return Writer(image, attributes).write();
}

// What the sections share. The writer refers to the attributes kept beside it, so they must be
// declared, and thus built, before it. Being held by pointer, neither changes address when a
// GerberSections is moved. The gathered image is not copied and has to outlive the sections.
struct GerberSections::Parts {
    Parts(const LayerImage &gathered, const GerberLayerAttributes &given)
        : attributes(given), writer(gathered, attributes) {}
    const GerberLayerAttributes attributes;
    Writer writer;
    std::string header;
};

GerberSections::GerberSections(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
GerberSections::GerberSections(GerberSections &&) noexcept = default;
GerberSections &GerberSections::operator=(GerberSections &&) noexcept = default;
// Defined here, where Parts is complete, since destroying the unique_ptr needs its full type.
GerberSections::~GerberSections() = default;

Result<GerberSections> GerberSections::begin(const LayerImage &gathered,
                                             const GerberLayerAttributes &attributes) {
    // A section has to start from a known state, and startSection can restore only what draws,
    // arcs and flashes leave behind.
    if (!gathered.endState().exact)
        return Error{ErrorKind::BadArgument, "the Gerber layer " + attributes.fileFunction +
                                                 " holds a region and cannot be written in "
                                                 "sections"};
    auto parts = std::make_unique<Parts>(gathered, attributes);
    if (const Status begun = parts->writer.begin(0); !begun)
        return begun.error();
    parts->header = parts->writer.takeText();
    return GerberSections(std::move(parts));
}

// Hands the header over; a second call returns an empty string.
std::string GerberSections::takeHeader() {
    return std::exchange(m_parts->header, std::string());
}

// Writes one section from the state in which the sections before it end. It only reads the shared
// parts and works on a writer and an image of its own, so the sections need not be written in
// order, only joined in order. objectCount must be the exact number of objects that draw adds.
Result<std::string> GerberSections::section(const LayerImage::EndState &start,
                                            std::size_t objectCount,
                                            const std::function<void(LayerImage &)> &draw) const {
    Writer writer(m_parts->writer);
    writer.startSection(start, objectCount);
    LayerImage image;
    // The gathered image goes along because m_numbers is laid out by its aperture indices, and the
    // objects of this section have to use the same ones.
    image.sendTo(writer, &m_parts->writer.image());
    draw(image);
    // A different count means that start and the numbering were worked out for another drawing, so
    // the text would not fit its neighbours.
    if (image.objectCount() != objectCount)
        return Error{ErrorKind::BadArgument, "the Gerber layer " +
                                                 m_parts->attributes.fileFunction +
                                                 " was drawn differently the second time"};
    return writer.finishSection();
}

// The same ending that Writer::finish() writes; the two must stay alike for both routes to give
// the same file.
std::string_view GerberSections::footer() {
    return "M02*\r\n";
}

// Runs draw twice, first to learn the apertures, which must stand before the objects in the file,
// then to write. This avoids holding the objects in memory, but draw has to add the same objects
// both times.
Result<std::string> gerberTextOfPasses(const GerberLayerAttributes &attributes,
                                       const std::function<void(LayerImage &)> &draw,
                                       const GerberTextSink &sink) {
    LayerImage image;
    image.gatherAperturesOnly();
    draw(image);
    return gerberTextOfGathered(image, attributes, draw, sink);
}

// The second pass alone, for an image whose apertures are already gathered. The sink is set before
// begin(), which sizes its buffer by it.
Result<std::string> gerberTextOfGathered(LayerImage &image, const GerberLayerAttributes &attributes,
                                         const std::function<void(LayerImage &)> &draw,
                                         const GerberTextSink &sink) {
    Writer writer(image, attributes);
    if (sink)
        writer.sendTo(sink);
    // The count of the first pass, before the second adds to it.
    const std::size_t count = image.objectCount();
    if (const Status begun = writer.begin(count); !begun)
        return begun.error();
    // With nothing gathered, begin() has already written the flash that stands in for a drawing,
    // so draw is not called again.
    if (count > 0) {
        image.sendTo(writer);
        draw(image);
        // The image goes on counting from the first pass, so 500 gathered objects must have become
        // 1000.
        if (image.objectCount() != 2 * count)
            return Error{ErrorKind::BadArgument, "the Gerber layer " + attributes.fileFunction +
                                                     " was drawn differently the second time"};
    }
    return writer.finish();
}

} // namespace vesk
