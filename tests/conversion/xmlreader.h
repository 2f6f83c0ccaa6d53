/*
 * Reads XML text by recursive descent into a tree of elements that own their children. One
 * position, m_at, moves forward through the text: read() passes the prolog and calls element(),
 * which calls itself for each child and uses name() and characters() for the parts between. On an
 * error fail() notes the message and a null pointer travels up through the nested calls. The
 * position is not set back, so a reader serves for one read().
 */
#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::testing {

// A strict reader for the XML the engine writes: a prolog, one root element,
// nested elements with quoted attributes, character data and the predefined
// and numeric entities. Anything else is an error, so a file that reads here
// is well-formed for the parts it uses.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // Pointers handed out by collect() and all() point into this tree and last only as long as it
    // does.
    std::vector<std::unique_ptr<XmlElement>> children;
    // Runs of text around children are joined: <a>x<b/>y</a> gives "xy".
    std::string text;

    // A missing attribute and an empty one both give an empty string; look in attributes to tell
    // them apart.
    std::string attribute(const std::string &key) const {
        const auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    }
    // Every element below this one (depth first) with the given name.
    void collect(std::string_view wanted, std::vector<const XmlElement *> &out) const {
        // A match is listed before the matches inside it, so the result follows the order of the
        // start tags.
        for (const auto &child : children) {
            if (child->name == wanted)
                out.push_back(child.get());
            child->collect(wanted, out);
        }
    }
    std::vector<const XmlElement *> all(std::string_view wanted) const {
        std::vector<const XmlElement *> out;
        collect(wanted, out);
        return out;
    }
};

class XmlReader {
public:
    explicit XmlReader(std::string_view text) : m_text(text) {}

    // The root element, or nothing with error() saying where reading stopped.
    std::unique_ptr<XmlElement> read() {
        if (m_text.substr(0, 5) == "<?xml") {
            const auto end = m_text.find("?>");
            if (end == std::string_view::npos)
                return fail("unterminated prolog");
            // The prolog is stepped over without looking at its content.
            m_at = end + 2;
        }
        skipSpace();
        auto root = element();
        if (!root)
            return nullptr;
        skipSpace();
        if (m_at != m_text.size())
            return fail("content after the root element");
        return root;
    }
    const std::string &error() const { return m_error; }

private:
    std::unique_ptr<XmlElement> fail(const std::string &why) {
        // The first message stays, as it is the one nearest to the cause.
        if (m_error.empty())
            m_error = why + " at offset " + std::to_string(m_at);
        return nullptr;
    }
    bool nameChar(char c) const {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
               c == '.';
    }
    void skipSpace() {
        while (m_at < m_text.size() &&
               std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
            ++m_at;
    }
    std::string name() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && nameChar(m_text[m_at]))
            ++m_at;
        return std::string(m_text.substr(start, m_at - start));
    }
    // Character data up to stop, with entities replaced; false on a bad one.
    bool characters(char stop, std::string &out) {
        // Stops in front of the stop character without consuming it. Running out of text also
        // returns true, so callers must check m_at afterwards.
        while (m_at < m_text.size() && m_text[m_at] != stop) {
            const char c = m_text[m_at];
            // A '<' can get here only inside an attribute value, where it is refused; a bare '>'
            // is refused in text but allowed in a value.
            if (c == '<' || (stop == '<' && c == '>'))
                return false;
            if (c != '&') {
                out += c;
                ++m_at;
                continue;
            }
            const auto end = m_text.find(';', m_at);
            if (end == std::string_view::npos)
                return false;
            // The name without '&' and ';': for "&amp;" at offset 0, end is 4, the entity is "amp"
            // and reading goes on at 5. "&#10;" gives "#10", whose decimal number becomes a
            // newline.
            const std::string_view entity = m_text.substr(m_at + 1, end - m_at - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.size() > 1 && entity[0] == '#')
                out += static_cast<char>(std::stoi(std::string(entity.substr(1))));
            else
                return false;
            m_at = end + 1;
        }
        return true;
    }
    // Expects m_at on the '<' of a start tag and, on success, leaves it just past the whole
    // element.
    std::unique_ptr<XmlElement> element() {
        if (m_at >= m_text.size() || m_text[m_at] != '<')
            return fail("expected an element");
        ++m_at;
        auto node = std::make_unique<XmlElement>();
        node->name = name();
        if (node->name.empty())
            return fail("element without a name");
        for (;;) {
            // Compared after skipSpace() to see whether any space was there. The tag's end is
            // tested first, so <a b="1"/> needs none, while <a b="1"c="2"/> fails.
            const std::size_t before = m_at;
            skipSpace();
            if (m_at >= m_text.size())
                return fail("unterminated tag");
            if (m_text.substr(m_at, 2) == "/>") {
                m_at += 2;
                return node;
            }
            if (m_text[m_at] == '>') {
                ++m_at;
                break;
            }
            if (before == m_at)
                return fail("attributes need a space between them");
            std::string key = name();
            if (key.empty() || m_at + 1 >= m_text.size() || m_text[m_at] != '=' ||
                m_text[m_at + 1] != '"')
                return fail("bad attribute");
            m_at += 2;
            std::string value;
            if (!characters('"', value) || m_at >= m_text.size())
                return fail("bad attribute value");
            ++m_at;
            // emplace leaves an existing key alone and says so, which is how a repeated attribute
            // shows.
            if (!node->attributes.emplace(key, value).second)
                return fail("attribute given twice");
        }
        // characters() halts at each '<': "</" closes this element, anything else must be a child.
        for (;;) {
            if (!characters('<', node->text) || m_at >= m_text.size())
                return fail("bad character data");
            if (m_text.substr(m_at, 2) == "</") {
                m_at += 2;
                // The '>' must follow the name at once, so "</a >" is refused.
                if (name() != node->name || m_at >= m_text.size() || m_text[m_at] != '>')
                    return fail("end tag does not match " + node->name);
                ++m_at;
                return node;
            }
            auto child = element();
            // The child's failure has already set the error.
            if (!child)
                return nullptr;
            node->children.push_back(std::move(child));
        }
    }

    // Only a view: the text given to the constructor must outlive the reading.
    std::string_view m_text;
    std::size_t m_at = 0;
    std::string m_error;
};

} // namespace vesk::testing
