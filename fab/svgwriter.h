#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One attribute of an element; the value is plain text, escaped on writing.
struct SvgAttribute {
    std::string_view name;
    std::string value;
};

// Builds an XML (SVG) document as text: elements with attributes, text
// content and the escaping they need. Element and attribute names are the
// caller's own constants; values and text may come from a board, so they are
// escaped and made valid UTF-8 on the way in.
class SvgWriter {
public:
    // bytes: about how long the document will be, so it grows in place.
    // With a sink, the document is handed to it as it is made, piece by
    // piece, and finish() gives nothing.
    explicit SvgWriter(std::size_t bytes = 0, std::function<void(std::string_view)> sink = nullptr);

    // <name attributes...> left open until close().
    void open(std::string_view name, std::initializer_list<SvgAttribute> attributes = {});
    // <name attributes.../>
    void element(std::string_view name, std::initializer_list<SvgAttribute> attributes = {});
    // <name attributes...>text</name>
    void textElement(std::string_view name, std::string_view text,
                     std::initializer_list<SvgAttribute> attributes = {});
    void text(std::string_view text);
    // Markup the caller has made and vouches for (its values need no
    // escaping), written as it is: for the many elements of one kind.
    void markup(std::string_view markup) { m_out.append(markup); }
    // Markup as markup() takes it, made elsewhere and kept as a piece of its
    // own rather than copied in: for the many elements of a large document.
    void piece(std::string markup);
    // Closes the element opened last.
    void close();

    // The document, with every element still open closed.
    std::string finish();

private:
    void startTag(std::string_view name, std::initializer_list<SvgAttribute> attributes);

    std::string m_out;
    std::vector<std::string> m_pieces; // before m_out
    std::function<void(std::string_view)> m_sink;
    std::vector<std::string> m_open;
};

// Escapes text for element content and attribute values. Bytes that are not
// valid UTF-8 are read as Latin-1 (boards are 8-bit text); control bytes that
// XML does not allow become U+FFFD.
void appendEscaped(std::string &out, std::string_view text);

// A number as SVG writes it: fixed notation, at most `decimals` decimals,
// trailing zeros dropped ("12.5", "-3", "0").
std::string svgNumber(double value, int decimals = 3);

} // namespace vesk
