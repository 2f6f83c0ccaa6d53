#include "ui/fabwiring.h"

#include <cstdint>

namespace vesk {

AddedOutputs withFabChoices(AddedOutputs drill, const FabChoices &fab) {
    drill.gerber = fab.gerber;
    // The package holds its own Gerber layers and drill files.
    drill.fab = fab.fabPackage;
    drill.gerberOptions.openVias = fab.openVias;
    // Kept in thousandths of a mil, as the Gerber files give sizes.
    const Result<Mil> expansion =
        Mil::fromScaled(static_cast<std::int64_t>(fab.maskExpansionMil * 1000.0 + 0.5), 3);
    if (expansion)
        drill.gerberOptions.maskExpansion = expansion.value();
    return drill;
}

} // namespace vesk
