#pragma once

#include <string>
#include <string_view>

namespace vesk {

// Text made safe to show in a message or a terminal: control characters
// (C0, DEL) and bytes that are not valid UTF-8 become \xNN, the C1 controls
// U+0080 to U+009F become \u00NN. So a file name can never break a message's
// line, forge another, or send a terminal an escape sequence; everything else,
// letters of any script included, stays as it is.
std::string printableText(std::string_view text);

// The same in plain ASCII, for a file whose readers take any byte past 127
// as the sign of a binary file (a drill program): every byte outside the
// printable ASCII range, the parts of a UTF-8 letter included, becomes \xNN.
std::string printableAscii(std::string_view text);

} // namespace vesk
