/*
 * Gives callers a drawing interface of its own enums over LayerImage and the Gerber writer.
 * GerberImage translates each use and form and passes the object on to a layer it either owns or
 * borrows. A file can be written from a filled image, streamed through a draw callback, or made in
 * sections. For sections, begin takes images of the first passes and keeps each one's starting
 * state and object count, and section then draws pass k again from that state.
 */
#include "fab/gerberimages.h"

#include "fab/gerberwriter.h"
#include "fab/layerimage.h"
#include "fab/textlayout.h"

#include <optional>
#include <utility>

namespace vesk {

namespace {

ApertureFunction functionOf(GerberUse use) {
    switch (use) {
    case GerberUse::Plain:
        return ApertureFunction::None;
    case GerberUse::Conductor:
        return ApertureFunction::Conductor;
    case GerberUse::ComponentPad:
        return ApertureFunction::ComponentPad;
    case GerberUse::SmdPad:
        return ApertureFunction::SmdPad;
    case GerberUse::ViaPad:
        return ApertureFunction::ViaPad;
    case GerberUse::Profile:
        return ApertureFunction::Profile;
    }
    // Reached only by a value outside the enum; with no default case, a compiler can warn when a
    // new use is not handled above.
    return ApertureFunction::None;
}

FlashShape shapeOf(FlashForm form) {
    switch (form) {
    case FlashForm::Round:
        return FlashShape::Round;
    case FlashForm::Rectangle:
        return FlashShape::Rectangle;
    case FlashForm::Octagon:
        return FlashShape::Octagon;
    case FlashForm::RoundedRectangle:
        return FlashShape::RoundedRectangle;
    case FlashForm::Target:
        return FlashShape::Target;
    case FlashForm::TargetCross:
        return FlashShape::TargetCross;
    }
    // A value outside the enum is drawn as a round flash.
    return FlashShape::Round;
}

} // namespace

// m_image is the pointer every method draws through. It is set from m_owned, so m_owned must be
// declared first in the class, as members are initialised in declaration order.
GerberImage::GerberImage() : m_owned(std::make_unique<LayerImage>()), m_image(m_owned.get()) {}
// Borrows the layer without owning it, so the layer must outlive this image.
GerberImage::GerberImage(LayerImage &borrowed) : m_image(&borrowed) {}
GerberImage::~GerberImage() = default;
// The owned layer stays at its heap address when the image moves, so the copied m_image remains
// right. The image moved from still holds that pointer and must not be drawn on.
GerberImage::GerberImage(GerberImage &&) noexcept = default;
GerberImage &GerberImage::operator=(GerberImage &&) noexcept = default;

void GerberImage::draw(Point from, Point to, Mil width, GerberUse use, std::uint32_t origin) {
    m_image->addDraw(from, to, width, functionOf(use), origin);
}

void GerberImage::arc(Point centre, Mil radius, int quarter, Mil width, GerberUse use,
                      std::uint32_t origin) {
    m_image->addArc(centre, radius, quarter, width, functionOf(use), origin);
}

void GerberImage::flash(Point at, FlashForm form, Mil xSize, Mil ySize, GerberUse use,
                        std::uint32_t origin) {
    m_image->addFlash(at, shapeOf(form), xSize, ySize, functionOf(use), origin);
}

Result<std::size_t> GerberImage::text(const StrokeFont &font, std::string_view text, Point at,
                                      Mil height, Mil lineWidth, int rotation, GerberUse use,
                                      std::uint32_t origin) {
    const StrokePlacement placement{at, height, lineWidth, rotation};
    // Text goes in as flashes of glyphs, not as separate strokes, and any error of addText is
    // handed straight to the caller.
    return addText(*m_image, font, text, placement, functionOf(use), origin,
                   TextDrawing::GlyphFlashes);
}

void GerberImage::reserve(std::size_t objects) {
    m_image->reserve(objects);
}

bool GerberImage::empty() const {
    return m_image->empty();
}

Result<std::string> GerberImage::fileText(std::string fileFunction, std::string sameCoordinates,
                                          std::string sourceName) const {
    const GerberLayerAttributes attributes{std::move(fileFunction), FilePolarity::Positive,
                                           std::move(sameCoordinates), std::move(sourceName)};
    return gerberText(*m_image, attributes);
}

Result<std::string>
GerberImage::streamedFileText(std::string fileFunction, std::string sameCoordinates,
                              std::string sourceName,
                              const std::function<void(GerberImage &)> &draw,
                              const std::function<void(std::string_view)> &sink) {
    const GerberLayerAttributes attributes{std::move(fileFunction), FilePolarity::Positive,
                                           std::move(sameCoordinates), std::move(sourceName)};
    // The writer supplies the layer and draw fills it through a borrowing image. That image lives
    // for one call, so draw must not keep a reference to it.
    return gerberTextOfPasses(
        attributes,
        [&draw](LayerImage &layer) {
            GerberImage image(layer);
            draw(image);
        },
        sink);
}

// Switches the new image to gathering apertures before anything is drawn on it; such an image
// serves as a first pass for GerberLayerSections::begin.
GerberImage GerberImage::gathering() {
    GerberImage image;
    image.m_image->gatherAperturesOnly();
    return image;
}

// Held by pointer, so whole keeps its address when the GerberLayerSections moves. starts and
// counts have one element per first pass, and sections stays empty until begin has gathered them
// all.
struct GerberLayerSections::Parts {
    LayerImage whole; // the first passes together
    std::vector<LayerImage::EndState> starts;
    std::vector<std::size_t> counts;
    std::optional<GerberSections> sections;
};

GerberLayerSections::GerberLayerSections(std::unique_ptr<Parts> parts)
    : m_parts(std::move(parts)) {}
GerberLayerSections::GerberLayerSections(GerberLayerSections &&) noexcept = default;
GerberLayerSections &GerberLayerSections::operator=(GerberLayerSections &&) noexcept = default;
GerberLayerSections::~GerberLayerSections() = default;

Result<GerberLayerSections> GerberLayerSections::begin(std::vector<const GerberImage *> firstPasses,
                                                       std::string fileFunction,
                                                       std::string sameCoordinates,
                                                       std::string sourceName) {
    auto parts = std::make_unique<Parts>();
    parts->whole.gatherAperturesOnly();
    for (const GerberImage *pass : firstPasses) {
        // The state is taken before the pass is gathered, so it is where that pass begins. For
        // passes of 10, 5 and 7 objects, the starts are the states after 0, 10 and 15 objects.
        parts->starts.push_back(parts->whole.endState());
        parts->counts.push_back(pass->m_image->objectCount());
        parts->whole.gatherFrom(*pass->m_image);
    }
    const GerberLayerAttributes attributes{std::move(fileFunction), FilePolarity::Positive,
                                           std::move(sameCoordinates), std::move(sourceName)};
    // Begun only after the loop, when whole has gathered from every pass and not just the first
    // ones.
    Result<GerberSections> sections = GerberSections::begin(parts->whole, attributes);
    if (!sections)
        return sections.error();
    parts->sections.emplace(std::move(sections).value());
    return GerberLayerSections(std::move(parts));
}

std::string GerberLayerSections::takeHeader() {
    return m_parts->sections->takeHeader();
}

// k counts the passes in the order begin was given them and is not checked, so it must be below
// their number. The start and count come from that first pass, so draw has to bring the same
// objects again.
Result<std::string>
GerberLayerSections::section(std::size_t k, const std::function<void(GerberImage &)> &draw) const {
    return m_parts->sections->section(m_parts->starts[k], m_parts->counts[k],
                                      [&draw](LayerImage &layer) {
                                          GerberImage image(layer);
                                          draw(image);
                                      });
}

// Needs nothing from m_parts, as the footer does not depend on the layer.
std::string_view GerberLayerSections::footer() {
    return GerberSections::footer();
}

std::string gerberCopperFunction(int index, int layerCount) {
    return copperFileFunction(index, layerCount);
}

} // namespace vesk
