#pragma once

// The properties the fuzz targets check, shared with the test that replays
// the inputs kept in fuzz/corpus and fuzz/regressions. Each check returns an
// empty text when the input behaved, else what went wrong.
//
// The expected results come from a plain in-memory model of the item rules
// and the conversion, written for clarity instead of speed, so the buffered
// scanner and the conversion's shortcuts are checked against something that
// shares no code with them.

#include "base/nativepath.h"
#include "board/boardholes.h"
#include "drillfiles/drillconversion.h"
#include "files/filetable.h"
#include "files/itemreader.h"
#include "files/itemvalue.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::fuzzcheck {

// ItemReader reads through a buffer of this many bytes; a prefix of about
// this length moves the buffer's refill into the fuzzed bytes.
constexpr std::size_t ReaderChunk = std::size_t(1) << 20;
// The conversion scans a board of this many bytes in slices at once.
constexpr std::size_t LargeBoard = std::size_t(9) << 20;

struct ModelItem {
    ItemKind kind = ItemKind::Empty;
    std::string text; // a number in its plain form
    std::size_t line = 1;
};

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool isNumberText(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t whole = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    if (i == whole)
        return false;
    if (i == t.size())
        return true;
    if (t[i++] != '.')
        return false;
    const std::size_t fraction = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    return i == t.size() && i > fraction;
}

inline std::string plainNumber(std::string_view t) {
    const bool negative = t.front() == '-';
    if (t.front() == '-' || t.front() == '+')
        t.remove_prefix(1);
    std::string whole(t.substr(0, t.find('.')));
    std::string fraction;
    if (t.find('.') != std::string_view::npos)
        fraction = std::string(t.substr(t.find('.') + 1));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = (negative && !(whole == "0" && fraction.empty())) ? "-" : "";
    out += whole;
    if (!fraction.empty())
        out += "." + fraction;
    return out;
}

// The item rules over bytes in memory.
class ModelReader {
public:
    explicit ModelReader(std::string_view bytes) : m_data(bytes.substr(0, bytes.find('\x1a'))) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    std::size_t line() const { return m_line; }
    // At the end: the line the last character is on.
    std::size_t lastLine() const {
        return m_line - (!m_data.empty() && isLineEnd(m_data.back()) ? 1 : 0);
    }
    std::size_t unclosedQuoteLine() const { return m_unclosedQuoteLine; }

    ModelItem readItem() {
        skipBlanks();
        ModelItem item;
        item.line = m_line;
        if (atEnd())
            return item;
        const char c = m_data[m_pos];
        if (isLineEnd(c)) {
            consumeLineEnd();
            return item;
        }
        if (c == ',') {
            ++m_pos;
            return item;
        }
        item.kind = ItemKind::Text;
        if (c == '"') {
            // A quoted text runs to the next quote, over line ends, which
            // count as lines all the same; without one, to the end.
            const std::size_t start = ++m_pos;
            while (!atEnd() && m_data[m_pos] != '"') {
                if (m_data[m_pos] == '\n' ? m_data[m_pos - 1] != '\r' : m_data[m_pos] == '\r')
                    ++m_line;
                ++m_pos;
            }
            item.text = std::string(m_data.substr(start, m_pos - start));
            if (atEnd())
                m_unclosedQuoteLine = item.line;
            else
                ++m_pos;
            finishItem();
            return item;
        }
        // The characters up to the next blank, comma or line end decide
        // whether it is a number: 12"3 is not one, so it is a text.
        std::size_t end = m_pos;
        while (end < m_data.size() && !isBlank(m_data[end]) && m_data[end] != ',' &&
               !isLineEnd(m_data[end]))
            ++end;
        const std::string_view word = m_data.substr(m_pos, end - m_pos);
        if (isNumberText(word)) {
            m_pos = end;
            item.kind = ItemKind::Number;
            item.text = plainNumber(word);
            finishItem();
            return item;
        }
        const std::size_t start = m_pos;
        while (!atEnd() && m_data[m_pos] != ',' && !isLineEnd(m_data[m_pos]))
            ++m_pos;
        std::size_t length = m_pos - start;
        while (length > 0 && isBlank(m_data[start + length - 1]))
            --length;
        item.text = std::string(m_data.substr(start, length));
        finishItem();
        return item;
    }

    std::string readLine() {
        const std::size_t start = m_pos;
        while (!atEnd() && !isLineEnd(m_data[m_pos]))
            ++m_pos;
        std::string text(m_data.substr(start, m_pos - start));
        if (!atEnd())
            consumeLineEnd();
        return text;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
    void skipBlanks() {
        while (!atEnd() && isBlank(m_data[m_pos]))
            ++m_pos;
    }
    void consumeLineEnd() {
        ++m_line;
        if (m_data[m_pos++] == '\r' && !atEnd() && m_data[m_pos] == '\n')
            ++m_pos;
    }
    void finishItem() {
        skipBlanks();
        if (atEnd())
            return;
        if (m_data[m_pos] == ',')
            ++m_pos;
        else if (isLineEnd(m_data[m_pos]))
            consumeLineEnd();
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    std::size_t m_unclosedQuoteLine = 0;
};

inline bool modelMatches(const ModelItem &item, std::string_view text) {
    return item.kind == ItemKind::Empty ? text.empty() : item.text == text;
}

inline std::string show(std::string_view bytes) {
    std::string out;
    for (const char c : bytes.substr(0, 60)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            out += c;
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\x";
            out += Hex[u >> 4];
            out += Hex[u & 15];
        }
    }
    return bytes.size() > 60 ? out + "..." : out;
}

inline bool writeFile(const std::filesystem::path &path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

inline std::optional<std::string> readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the bytes with ItemReader and with the model side by side. The first
// byte chooses the calls (each bit: an item or a line) and, for one input in
// four, a long first line that moves the buffer's refill into the rest of the
// bytes.
inline std::string checkItemReader(std::string_view input, const std::filesystem::path &file) {
    if (input.empty())
        return {};
    const auto control = static_cast<unsigned char>(input.front());
    std::string bytes;
    if ((control & 0xc0) == 0xc0) {
        const std::size_t shift = (control & 0x3f) * 7 % (input.size() + 1);
        bytes = "\"" + std::string(ReaderChunk - shift - 3, 'a') + "\"\n";
    }
    bytes.append(input.substr(1));
    if (!writeFile(file, bytes))
        return "cannot write " + fromFsPath(file);

    auto opened = ItemReader::open(fromFsPath(file));
    if (!opened)
        return "cannot open: " + opened.error().message;
    ItemReader &reader = *opened.value();
    ModelReader model(bytes);
    for (std::size_t call = 0;; ++call) {
        const bool atEnd = reader.AtEnd();
        if (atEnd != model.atEnd())
            return "call " + std::to_string(call) + ": AtEnd is " + (atEnd ? "true" : "false");
        if (atEnd)
            break;
        if (call > bytes.size())
            return "more reads than bytes: a read consumed nothing";
        const std::string where =
            "call " + std::to_string(call) + ", line " + std::to_string(model.line()) + ": ";
        if ((control >> (call % 7)) & 1) {
            const auto line = reader.ReadLine();
            const std::string expected = model.readLine();
            if (!line)
                return where + "ReadLine failed: " + line.error().message;
            if (line.value() != expected)
                return where + "ReadLine gave \"" + show(line.value()) + "\", not \"" +
                       show(expected) + "\"";
        } else {
            const auto item = reader.ReadItem();
            const ModelItem expected = model.readItem();
            if (!item)
                return where + "ReadItem failed: " + item.error().message;
            const ItemView &got = item.value();
            const ItemValue value = toItemValue(got);
            std::string text(got.text);
            if (got.kind == ItemKind::Number) {
                if (!std::holds_alternative<NumberValue>(value))
                    return where + "a number item that is no NumberValue";
                text = std::string(std::get<NumberValue>(value).plainText());
            }
            if (got.kind != expected.kind || text != expected.text || got.line != expected.line)
                return where + "ReadItem gave kind " + std::to_string(int(got.kind)) + " \"" +
                       show(text) + "\" on line " + std::to_string(got.line) + ", not kind " +
                       std::to_string(int(expected.kind)) + " \"" + show(expected.text) +
                       "\" on line " + std::to_string(expected.line);
            if (!MatchesText(value, expected.kind == ItemKind::Empty ? "" : expected.text))
                return where + "MatchesText disagrees with the item's own text";
        }
        if (reader.line() != model.line())
            return where + "line count " + std::to_string(reader.line()) + ", not " +
                   std::to_string(model.line());
    }
    const auto pastItem = reader.ReadItem();
    const auto pastLine = reader.ReadLine();
    if (pastItem || pastItem.error().kind != ErrorKind::AtEndOfFile || pastLine ||
        pastLine.error().kind != ErrorKind::AtEndOfFile)
        return "a read at the end did not fail with at end of file";
    return {};
}

struct ModelConversion {
    bool ok = false;
    std::string points; // the point file's bytes
    std::string sorted;
    std::string drill;
    std::size_t count = 0;
    std::size_t errorLine = 0; // the line a failure names; 0 for none
};

inline std::string writtenNumber(const std::string &plain) {
    return (plain.front() == '-' ? plain : " " + plain) + " ";
}

inline bool foldedLess(std::string_view a, std::string_view b) {
    const auto fold = [](char c) {
        return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

inline ModelConversion modelConversion(std::string_view bytes) {
    ModelConversion result;
    ModelReader board(bytes);
    if (board.atEnd())
        return result;
    if (!modelMatches(board.readItem(), "PCB FILE 4")) {
        result.errorLine = 1;
        return result;
    }
    // A board that ends too soon names the line where it ends: where a quote
    // that never closed began, else its last line.
    const auto endsEarly = [&]() {
        result.errorLine =
            board.unclosedQuoteLine() != 0 ? board.unclosedQuoteLine() : board.lastLine();
        return result;
    };
    struct Point {
        std::string entry, x, y;
    };
    std::vector<Point> points;
    while (!board.atEnd()) {
        const ModelItem item = board.readItem();
        if (item.kind != ItemKind::Text)
            continue;
        if (item.text == "ENDPCB") {
            result.ok = true;
            break;
        }
        const bool pad = item.text == "CP" || item.text == "FP";
        const bool via = item.text == "CV" || item.text == "FV";
        if (!pad && !via)
            continue;
        std::vector<ModelItem> fields;
        for (int i = 0; i < (pad ? 8 : 2); ++i) {
            if (board.atEnd())
                return endsEarly();
            fields.push_back(board.readItem());
        }
        if (pad && !modelMatches(fields[7], "13"))
            continue;
        if (fields[0].kind != ItemKind::Number || fields[1].kind != ItemKind::Number) {
            result.errorLine = fields[fields[0].kind == ItemKind::Number ? 1 : 0].line;
            return result;
        }
        const std::string line = writtenNumber(fields[0].text) + writtenNumber(fields[1].text);
        result.points += line + "\r\n";
        points.push_back(
            {line.front() == ' ' ? line.substr(1) : line, fields[0].text, fields[1].text});
    }
    if (!result.ok)
        return endsEarly();
    std::stable_sort(points.begin(), points.end(),
                     [](const Point &a, const Point &b) { return foldedLess(a.entry, b.entry); });
    for (const Point &p : points) {
        result.sorted += p.entry + "\r\n";
        result.drill += writtenNumber(p.x) + "\r\n" + writtenNumber(p.y) + "\r\n";
    }
    result.count = points.size();
    return result;
}

inline std::string leftoverFiles(const std::filesystem::path &dir,
                                 const std::vector<std::string> &allowed) {
    std::string extra;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            extra += " " + name;
    }
    return extra;
}

// Makes a board of at least size bytes out of input, large enough that the
// conversion scans it in slices at once: input's first line, filler lines,
// the rest of input placed across the middle, where the board is cut into
// parts, and filler lines to the end. The model reads the same bytes, so the
// filler need not keep input's meaning.
inline std::string inflate(std::string_view input, std::size_t size) {
    const std::size_t firstLineEnd = input.find('\n');
    if (firstLineEnd == std::string_view::npos)
        return std::string(input);
    const std::string_view head = input.substr(0, firstLineEnd + 1);
    const std::string_view rest = input.substr(firstLineEnd + 1);
    const std::string_view filler = "TRACK 100 200 300 400 12\r\n";
    const std::size_t shift = (rest.size() * 131 + input.size()) % (rest.size() + 1);
    std::string board(head);
    board.reserve(size + input.size());
    const std::size_t restAt = size / 2 - shift;
    while (board.size() + filler.size() <= restAt)
        board += filler;
    board.append(restAt - board.size(), '\n');
    board += rest;
    while (board.size() < size)
        board += filler;
    return board;
}

// Converts the bytes as dir/board.pcb and compares every derived file with
// the model. When seedOldFiles is set the derived files exist beforehand and
// must stay as they were after a failure; otherwise a failure creates none.
inline std::string checkConversion(std::string_view bytes, const std::filesystem::path &dir,
                                   bool seedOldFiles) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    const std::string directory = fromFsPath(dir);
    const DrillPaths paths = deriveDrillPaths(directory, "board.pcb");
    if (!writeFile(toFsPath(paths.PcbPath), bytes))
        return "cannot write " + paths.PcbPath;
    const std::string old = "old content\r\n";
    std::vector<std::string> present = {"board.pcb"};
    if (seedOldFiles) {
        for (const std::string *path : {&paths.TxtPath, &paths.SrtPath, &paths.FinPath})
            writeFile(toFsPath(*path), old);
        present.insert(present.end(), {"board.txt", "board.srt", "board.fin"});
    }

    FileTable files;
    const auto converted = convertBoard(files, directory, "board.pcb");
    const ModelConversion expected = modelConversion(bytes);
    if (files.openCount() != 0)
        return std::to_string(files.openCount()) + " files left open";
    if (converted.ok() != expected.ok)
        return converted.ok()
                   ? std::string("converted a board that should fail")
                   : "failed on a board that should convert: " + converted.error().message;
    // The added outputs' own reading finds exactly the points of the point
    // file, and refuses what the conversion refuses.
    const auto holes = readBoardDrill(paths.PcbPath);
    if (holes.ok() != converted.ok())
        return holes.ok() ? std::string("the drilled holes were read from a refused board")
                          : "the drilled holes were not read: " + holes.error().message;
    if (holes.ok()) {
        std::string points;
        for (const DrillHole &hole : holes.value().holes) {
            points += (hole.x.front() == '-' ? "" : " ") + hole.x + " ";
            points += (hole.y.front() == '-' ? "" : " ") + hole.y + " \r\n";
        }
        if (points != expected.points)
            return "the drilled holes are \"" + show(points) + "\", not the point file's";
    }
    if (!converted.ok()) {
        const Error &error = converted.error();
        const std::string prefix =
            paths.PcbPath + ":" +
            (expected.errorLine > 0 ? std::to_string(expected.errorLine) + ":" : "") + " ";
        if (error.kind != ErrorKind::BadBoard || error.message.rfind(prefix, 0) != 0)
            return "the error does not begin \"" + show(prefix) + "\": " + show(error.message);
        const std::string extra = leftoverFiles(dir, present);
        if (!extra.empty())
            return "a failed conversion left" + extra;
        if (seedOldFiles) {
            for (const std::string *path : {&paths.TxtPath, &paths.SrtPath, &paths.FinPath})
                if (readFile(toFsPath(*path)) != old)
                    return "a failed conversion changed " + *path;
        }
        return {};
    }
    if (converted.value().pointCount != expected.count)
        return std::to_string(converted.value().pointCount) + " points, not " +
               std::to_string(expected.count);
    const std::pair<const std::string *, const std::string *> outputs[] = {
        {&paths.TxtPath, &expected.points},
        {&paths.SrtPath, &expected.sorted},
        {&paths.FinPath, &expected.drill}};
    for (const auto &[path, want] : outputs) {
        const auto got = readFile(toFsPath(*path));
        if (got != *want)
            return *path + " holds \"" + show(got.value_or("(missing)")) + "\", not \"" +
                   show(*want) + "\"";
    }
    const std::string extra =
        leftoverFiles(dir, {"board.pcb", "board.txt", "board.srt", "board.fin"});
    if (!extra.empty())
        return "a conversion left" + extra;
    return {};
}

} // namespace vesk::fuzzcheck
