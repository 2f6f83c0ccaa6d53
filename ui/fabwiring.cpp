#include "ui/fabwiring.h"

namespace vesk {

AddedOutputs withFabChoices(AddedOutputs drill, const FabChoices &fab) {
    // WIRING: the engine of this branch has no Gerber or package outputs
    // yet. A package asked for gets the parts of one the engine writes today
    // (the Excellon file, the drill report, the SVG map). Once
    // conversion/addedoutputs.h has them, set here:
    //     drill.gerber = fab.gerber || fab.fabPackage;
    //     drill.fab = fab.fabPackage;
    //     drill.maskExpansionMil = fab.maskExpansionMil;
    //     drill.openVias = fab.openVias;
    if (fab.fabPackage) {
        drill.excellon = true;
        drill.report = true;
        drill.map = true;
    }
    return drill;
}

} // namespace vesk
