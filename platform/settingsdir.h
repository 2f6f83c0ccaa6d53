#pragma once

#include <string>

namespace vesk {

// The directory of the three settings files, with its final separator: on
// Windows the fixed "c:\program files\common files\veskhandler\" that stored
// files already use, elsewhere the per-user configuration location
// ($XDG_CONFIG_HOME/veskhandler/, by default ~/.config/veskhandler/).
std::string SettingsDir();

} // namespace vesk
