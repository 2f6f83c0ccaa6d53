#pragma once

#include "base/result.h"
#include "files/filetable.h"

#include <string>
#include <string_view>

namespace vesk {

// The Fab menu's choices: which fab outputs "create nc drill file" adds, the
// solder mask's expansion and whether vias are left open in the mask.
struct FabChoices {
    bool gerber = false;         // the Gerber layers
    bool fabPackage = false;     // the fab package zip
    double maskExpansionMil = 4; // each side of a pad's mask opening
    bool openVias = false;       // vias open in the mask, rather than tented
    bool operator==(const FabChoices &) const = default;
};

// Kept like the Drill menu's: one line of its own file in the settings
// directory, the words of the ticked items ("gerber", "fab", "openvias")
// and "mask=MIL", separated by blanks.
inline constexpr std::string_view FabSettingsFile = "VeskHandlerFab.txt";
// The mask expansion the menu takes, in mil.
inline constexpr double LargestMaskExpansionMil = 100;

// The choices stored in dir (ending with its separator). Without the file,
// the defaults; words the line does not know, and a mask expansion that is
// no number from 0 to LargestMaskExpansionMil, are passed over.
Result<FabChoices> LoadFabChoices(FileTable &files, const std::string &dir);

// Replaces the file in one step, as WriteSettingsFile does.
Status SaveFabChoices(FileTable &files, const std::string &dir, const FabChoices &choices);

// The expansion as the file and the menu write it: "2", "2.5", "0.125".
std::string maskExpansionText(double mil);

} // namespace vesk
