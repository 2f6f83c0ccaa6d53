/*
 * Copies text, replacing what could disturb a display with visible escapes. printableText consumes
 * its view from the front and has sequenceAt judge whatever starts at 0x80 or above;
 * printableAscii decodes nothing and works byte by byte. A backslash in the input stays as it is,
 * so the output cannot always be turned back.
 */
#include "base/printabletext.h"

#include <cstdint>

namespace vesk {

namespace {

constexpr char Hex[] = "0123456789abcdef";

void escapeByte(std::string &out, unsigned char byte) {
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 15];
}

// The length of the valid UTF-8 sequence at the start of text and its code
// point, or 0 when the first byte does not start one.
std::size_t sequenceAt(std::string_view text, std::uint32_t &codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    // 0xc0 and 0xc1 could only start overlong forms, and 0x80 to 0xbf are continuation bytes, so
    // none may lead.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        codePoint = lead & 0x1f;
        min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        codePoint = lead & 0x0f;
        min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads text[i] unchecked.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        // Six bits join per byte: 0xc3 0xa9 starts as 3 and becomes 3 * 64 + 0x29 = 0xe9.
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (codePoint < min || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
        return 0;
    return length;
}

} // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        if (byte < 0x20 || byte == 0x7f) {
            escapeByte(out, byte);
            text.remove_prefix(1);
            continue;
        }
        if (byte < 0x80) {
            out += text[0];
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(text, codePoint);
        // Only one byte is consumed, so decoding resumes at the next: a cut-off 0xe2 0x82 gives
        // \xe2\x82.
        if (length == 0) {
            escapeByte(out, byte);
            text.remove_prefix(1);
        } else if (codePoint <= 0x9f) {
            out += "\\u00";
            out += Hex[codePoint >> 4];
            out += Hex[codePoint & 15];
            text.remove_prefix(length);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string printableAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f)
            escapeByte(out, byte);
        else
            out += c;
    }
    return out;
}

} // namespace vesk
