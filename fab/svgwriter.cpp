/*
 * Builds an XML document by appending to one text buffer, escaping values and content as they go
 * in. Opened names are kept on a stack, from which close() takes the innermost and finish() the
 * rest. Large ready-made markup goes through piece(), which either keeps it beside the buffer or,
 * with a sink, passes the buffer and then the markup on at once. Either way the order of the calls
 * is the order of the document, and finish() comes last.
 */
#include "fab/svgwriter.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace vesk {

namespace {

// Writes at most three bytes, so c must be below 0x10000; the callers pass U+FFFD or a single
// byte's value. 0xE9 becomes C3 A9.
void appendCodePoint(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at text[i] (a character XML
// allows), or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(text[k]);
    };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t c = 0;
    // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 upwards
    // would pass U+10FFFF, so none of them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // An overlong form spells a character in more bytes than it needs: E0 80 AF gives 0x2F, which
    // is below 0x800. Two-byte forms need no such test, as the lead byte has ruled them out.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (overlong || surrogate || c > 0x10FFFF || c == 0xFFFE || c == 0xFFFF)
        return 0;
    return length;
}

} // namespace

void appendEscaped(std::string &out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        // Tabs and line ends are written as character references because an XML parser turns
        // literal ones in an attribute value into spaces.
        case '\t':
            out += "&#9;";
            continue;
        case '\n':
            out += "&#10;";
            continue;
        case '\r':
            out += "&#13;";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            appendCodePoint(out, 0xFFFD);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8Length(text, i); length > 0) {
            out.append(text.substr(i, length));
            // The loop's own step moves past the last byte.
            i += length - 1;
        } else if (c < 0xA0) {
            appendCodePoint(out, 0xFFFD); // C1 controls are discouraged in XML
        } else {
            // A Latin-1 byte has the same value as its code point, so it can be encoded directly.
            appendCodePoint(out, c);
        }
    }
}

std::string svgNumber(double value, int decimals) {
    if (!std::isfinite(value))
        return "0";
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is a point everywhere. A value too long for
    // the buffer, such as 1e300, comes out as "0".
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    // Without a point the zeros are part of the number: "100" with no decimals must stay as it is.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A small negative value can round to nothing: -0.0004 gives "-0.000", then "-0".
    if (text == "-0")
        text = "0";
    return text;
}

SvgWriter::SvgWriter(std::size_t bytes, std::function<void(std::string_view)> sink)
    : m_sink(std::move(sink)) {
    m_out.reserve(bytes);
    m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
}

// Leaves the tag without its end, so that the caller can choose between ">" and "/>".
void SvgWriter::startTag(std::string_view name, std::initializer_list<SvgAttribute> attributes) {
    m_out += '<';
    m_out.append(name);
    for (const SvgAttribute &attribute : attributes) {
        m_out += ' ';
        m_out.append(attribute.name);
        m_out += "=\"";
        appendEscaped(m_out, attribute.value);
        m_out += '"';
    }
}

void SvgWriter::open(std::string_view name, std::initializer_list<SvgAttribute> attributes) {
    startTag(name, attributes);
    m_out += ">\n";
    m_open.emplace_back(name);
}

void SvgWriter::element(std::string_view name, std::initializer_list<SvgAttribute> attributes) {
    startTag(name, attributes);
    m_out += "/>\n";
}

// No line end is put between the tags and the content, since it would become part of the text. The
// element is complete here and never goes on the stack.
void SvgWriter::textElement(std::string_view name, std::string_view content,
                            std::initializer_list<SvgAttribute> attributes) {
    startTag(name, attributes);
    m_out += '>';
    appendEscaped(m_out, content);
    m_out += "</";
    m_out.append(name);
    m_out += ">\n";
}

void SvgWriter::text(std::string_view content) {
    appendEscaped(m_out, content);
}

void SvgWriter::close() {
    if (m_open.empty())
        return;
    m_out += "</";
    m_out.append(m_open.back());
    m_out += ">\n";
    m_open.pop_back();
}

void SvgWriter::piece(std::string markup) {
    if (m_sink) {
        // What was written before the piece has to reach the sink first.
        m_sink(m_out);
        m_out.clear();
        m_sink(markup);
        return;
    }
    if (!m_out.empty()) {
        // The buffer becomes a piece itself, so that m_pieces followed by m_out is still the
        // document in order.
        m_pieces.push_back(std::move(m_out));
        m_out = std::string();
    }
    m_pieces.push_back(std::move(markup));
}

std::string SvgWriter::finish() {
    while (!m_open.empty())
        close();
    if (m_sink) {
        m_sink(m_out);
        m_out.clear();
        return {};
    }
    // With no pieces the buffer is the whole document and is moved out, not copied.
    if (m_pieces.empty())
        return std::move(m_out);
    std::size_t size = m_out.size();
    for (const std::string &piece : m_pieces)
        size += piece.size();
    std::string whole;
    whole.reserve(size);
    for (std::string &piece : m_pieces) {
        whole += piece;
        // Each piece is freed once copied, so that the document is not held twice in full at the
        // end.
        piece = std::string();
    }
    whole += m_out;
    return whole;
}

} // namespace vesk
