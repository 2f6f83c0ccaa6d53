#pragma once

#include "base/result.h"
#include "conversion/addedoutputs.h"
#include "files/filetable.h"

#include <string>
#include <string_view>

namespace vesk {

// The Drill menu's choices are kept like the paths: one line of their own
// file in the settings directory, the words of the chosen items ("excellon",
// "report", "shortest") separated by blanks.
inline constexpr std::string_view DrillSettingsFile = "VeskHandlerDrill.txt";

// The choices stored in dir (ending with its separator). Without the file,
// nothing is chosen; words the line does not know are passed over.
Result<AddedOutputs> LoadDrillChoices(FileTable &files, const std::string &dir);

// Replaces the file in one step, as WriteSettingsFile does.
Status SaveDrillChoices(FileTable &files, const std::string &dir, const AddedOutputs &choices);

} // namespace vesk
