#pragma once

#include "conversion/addedoutputs.h"
#include "settings/fabchoices.h"

namespace vesk {

// WIRING: the one place where the Fab menu's choices reach the engine. The
// Drill menu's outputs come in as drill; the Fab menu's are added to them.
AddedOutputs withFabChoices(AddedOutputs drill, const FabChoices &fab);

} // namespace vesk
