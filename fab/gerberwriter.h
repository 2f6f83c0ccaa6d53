#pragma once

#include "base/result.h"
#include "fab/layerimage.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

// Every Gerber file this tool writes begins so (then its vendor, name and
// version): a layer file it wrote earlier is known by this line.
inline constexpr std::string_view GerberFirstLine = "G04 #@! TF.GenerationSoftware,Vesk,";

enum class FilePolarity : std::uint8_t { Positive, Negative };

// The file attributes of one layer (X2, written as the standard's comments).
struct GerberLayerAttributes {
    std::string fileFunction; // "Copper,L1,Top", "Soldermask,Top", "Profile,NP", ...
    FilePolarity polarity = FilePolarity::Positive;
    std::string sameCoordinates; // an identifier shared by the set; may be empty
    std::string sourceName;      // the board, as refusals name it
};

// "Copper,L<index>,Top|Inr|Bot" for copper layer index of layerCount (1 is
// the top, layerCount the bottom).
std::string copperFileFunction(int index, int layerCount);

// The layer as one RS-274X file with X2 attributes: inch, absolute, six
// decimals of an inch (a thousandth of a mil), every coordinate written
// exactly from the board's digits; apertures numbered from D10 in the order
// of their function, kind and size, whatever the order they came in; no
// date, CR LF lines, the same image giving the same bytes. A layer with no
// object holds one flash of no size, so that every reader takes it (gerbv
// fails on a file without one). Refused, naming
// the board line: a coordinate finer than a thousandth of a mil or beyond
// 9999 inches, a size below zero (zero only for a round aperture) or beyond
// 100 inches, an arc
// quarter other than 0 to 3, a region that does not close, an attribute
// with a character the format cannot hold.
Result<std::string> gerberText(const LayerImage &image, const GerberLayerAttributes &attributes);

// Where a layer's text goes piece by piece, as it is written.
using GerberTextSink = std::function<void(std::string_view)>;

// The same text for the layer that draw adds to an image, without holding
// its objects: draw is called twice, first to gather the apertures, then
// to write each object into the text as it comes; it must add the same
// objects both times. Given a sink, the text goes to it in pieces of about
// a megabyte as it is written and the result is empty; on a refusal what
// went to the sink is to be dropped.
Result<std::string> gerberTextOfPasses(const GerberLayerAttributes &attributes,
                                       const std::function<void(LayerImage &)> &draw,
                                       const GerberTextSink &sink = {});

// A layer written in sections at once, each on a thread of its own: the
// header from the whole layer's first pass (gathered, which must outlive
// this), then each section's text, drawn again from where the sections
// before it leave the writer (the end state of their first passes, folded
// in order), then the footer; together the text gerberTextOfGathered
// writes. Refused as gerberText refuses, and for a layer with a region.
class GerberSections {
public:
    static Result<GerberSections> begin(const LayerImage &gathered,
                                        const GerberLayerAttributes &attributes);
    GerberSections(GerberSections &&) noexcept;
    GerberSections &operator=(GerberSections &&) noexcept;
    ~GerberSections();

    std::string takeHeader();
    // The section whose first pass gathered objectCount objects and which
    // starts after `start`; draw adds the same objects again.
    Result<std::string> section(const LayerImage::EndState &start, std::size_t objectCount,
                                const std::function<void(LayerImage &)> &draw) const;
    static std::string_view footer();

private:
    struct Parts;
    explicit GerberSections(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

// As gerberTextOfPasses with its first pass done already: gathered holds
// the apertures (gatherAperturesOnly, gatherFrom), and draw adds the same
// objects again.
Result<std::string> gerberTextOfGathered(LayerImage &gathered,
                                         const GerberLayerAttributes &attributes,
                                         const std::function<void(LayerImage &)> &draw,
                                         const GerberTextSink &sink = {});

} // namespace vesk
