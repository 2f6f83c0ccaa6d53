#pragma once

#include "base/result.h"
#include "fab/mil.h"
#include "fab/strokefont.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class LayerImage;

// What an object is for, as the fab is told (the X2 aperture function).
enum class GerberUse : std::uint8_t {
    Plain, // no function: masks, paste, legends
    Conductor,
    ComponentPad,
    SmdPad,
    ViaPad,
    Profile,
};

// A flash's shape; Round with sizes that differ is an oval.
enum class FlashForm : std::uint8_t {
    Round,
    Rectangle,
    Octagon,
    RoundedRectangle,
    Target,
    TargetCross,
};

// One layer's image, built in the Gerber core's own terms, so that the
// mapping from the board model can use it without the core's headers (whose
// the Gerber core's FlashShape and StrokePlacement, apart from the model's own).
class GerberImage {
public:
    GerberImage();
    ~GerberImage();
    GerberImage(GerberImage &&) noexcept;
    GerberImage &operator=(GerberImage &&) noexcept;
    GerberImage(const GerberImage &) = delete;
    GerberImage &operator=(const GerberImage &) = delete;

    void draw(Point from, Point to, Mil width, GerberUse use, std::uint32_t origin);
    // One quarter of a circle, as LayerImage::addArc.
    void arc(Point centre, Mil radius, int quarter, Mil width, GerberUse use, std::uint32_t origin);
    void flash(Point at, FlashForm form, Mil xSize, Mil ySize, GerberUse use, std::uint32_t origin);
    // A string in the stroke font at its place: rotation as a board's string
    // field (quarter turns, plus 16 when mirrored), each character one
    // flash of its glyph. The result is how many of its characters the font
    // lacks.
    Result<std::size_t> text(const StrokeFont &font, std::string_view text, Point at, Mil height,
                             Mil lineWidth, int rotation, GerberUse use, std::uint32_t origin);

    // Room for this many objects, so that a large layer grows in one step.
    void reserve(std::size_t objects);
    bool empty() const;
    // The layer as its file, with these attributes (see gerberwriter.h).
    Result<std::string> fileText(std::string fileFunction, std::string sameCoordinates,
                                 std::string sourceName) const;

    // The file of the layer that draw adds to the image it is given, its
    // objects written as they come rather than held: draw is called twice
    // and must add the same both times (see gerberTextOfPasses).
    // Given a sink, the text goes to it as it is written instead.
    static Result<std::string>
    streamedFileText(std::string fileFunction, std::string sameCoordinates, std::string sourceName,
                     const std::function<void(GerberImage &)> &draw,
                     const std::function<void(std::string_view)> &sink = {});

    // An image that only gathers the apertures of what is added, as the
    // first pass of streamedFileText does, for GerberLayerSections.
    static GerberImage gathering();

private:
    friend class GerberLayerSections;
    explicit GerberImage(LayerImage &borrowed);

    std::unique_ptr<LayerImage> m_owned;
    LayerImage *m_image = nullptr; // the owned image or a borrowed one
};

// A layer written in sections at once, each on a thread of its own (see
// GerberSections in gerberwriter.h): made from the sections' first passes
// in order (images made by GerberImage::gathering, which must outlive
// this); header, each section's text and footer in order are the layer's
// file.
class GerberLayerSections {
public:
    static Result<GerberLayerSections> begin(std::vector<const GerberImage *> firstPasses,
                                             std::string fileFunction, std::string sameCoordinates,
                                             std::string sourceName);
    GerberLayerSections(GerberLayerSections &&) noexcept;
    GerberLayerSections &operator=(GerberLayerSections &&) noexcept;
    ~GerberLayerSections();

    std::string takeHeader();
    // Section k's text: draw adds the objects of its first pass again.
    Result<std::string> section(std::size_t k,
                                const std::function<void(GerberImage &)> &draw) const;
    static std::string_view footer();

private:
    struct Parts;
    explicit GerberLayerSections(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

// "Copper,L<index>,Top|Inr|Bot" (see gerberwriter.h).
std::string gerberCopperFunction(int index, int layerCount);

} // namespace vesk
