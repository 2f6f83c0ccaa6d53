#include "drillconversion.h"

#include "bytecopy.h"

#include "nativepath.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace vesk {

namespace {

constexpr std::string_view Header = "PCB FILE 4";

std::string quoted(std::string_view text) {
    constexpr std::size_t Shown = 40;
    std::string out = "\"";
    out.append(text.substr(0, Shown));
    if (text.size() > Shown)
        out += "...";
    out += '"';
    return out;
}

std::string at(const std::string &path, std::size_t line) {
    return path + ":" + std::to_string(line) + ": ";
}

// A number's plain form; most numbers in a board already stand in it.
std::string_view plainNumber(const ItemView &item, std::string &scratch) {
    const std::string_view number = item.text;
    if (item.plain)
        return number;
    scratch.resize(number.size() + 1);
    scratch.resize(normalizeNumber(number, scratch.data()));
    return scratch;
}

bool matches(const ItemView &item, std::string_view text, std::string &scratch) {
    switch (item.kind) {
    case ItemKind::Text:
        return item.text == text;
    case ItemKind::Number:
        return plainNumber(item, scratch) == text;
    case ItemKind::Empty:
        break;
    }
    return text.empty();
}

std::string describe(const ItemView &item) {
    switch (item.kind) {
    case ItemKind::Empty:
        return "an empty item";
    case ItemKind::Text:
        return "the text " + quoted(item.text);
    case ItemKind::Number:
        break;
    }
    return "the number " + std::string(item.text);
}

// One coordinate field of a record, kept in its plain form while the rest of
// the record is read.
class Coordinate {
public:
    bool isNumber = false;
    std::size_t line = 0;
    std::string found; // what stood there instead of a number

    void take(const ItemView &item, std::string &scratch) {
        line = item.line;
        isNumber = item.kind == ItemKind::Number;
        if (!isNumber) {
            found = describe(item);
            return;
        }
        const std::string_view number = plainNumber(item, scratch);
        m_size = number.size();
        if (m_size <= sizeof m_short) {
            copyBytes(m_short, number);
        } else {
            m_long.assign(number);
        }
    }
    std::string_view plain() const {
        return m_size <= sizeof m_short ? std::string_view(m_short, m_size) : m_long;
    }

private:
    char m_short[32];
    std::size_t m_size = 0;
    std::string m_long;
};

// The written form of a plain number: its sign position, its digits, a blank.
inline char *writtenNumber(char *out, std::string_view plain) {
    if (plain.front() != '-')
        *out++ = ' ';
    out = copyBytes(out, plain);
    *out++ = ' ';
    return out;
}

// Equality with a keyword, compared in place rather than through a call.
template <std::size_t N> bool isText(std::string_view text, const char (&keyword)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), keyword, N - 1) == 0;
}

bool endsWithExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size())
        return false;
    const auto tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

DrillPaths DeriveDrillPaths(std::string_view directory, std::string_view fileName) {
    DrillPaths paths;
    paths.PcbPath.reserve(directory.size() + fileName.size() + 1);
    paths.PcbPath.append(directory);
    paths.PcbPath += static_cast<char>(std::filesystem::path::preferred_separator);
    paths.PcbPath.append(fileName);
    const std::string_view stem =
        std::string_view(paths.PcbPath)
            .substr(0, paths.PcbPath.size() - std::min<std::size_t>(3, paths.PcbPath.size()));
    paths.TxtPath = std::string(stem) + "txt";
    const std::string_view txtStem =
        std::string_view(paths.TxtPath).substr(0, paths.TxtPath.size() - 3);
    paths.SrtPath = std::string(txtStem) + "srt";
    paths.FinPath = std::string(txtStem) + "fin";
    return paths;
}

Status checkBoardFileName(std::string_view directory, std::string_view fileName) {
    const std::string where = std::string(directory);
    if (fileName.empty())
        return Error{ErrorKind::BadArgument, where + ": no board file is selected"};
    const std::string path = DeriveDrillPaths(directory, fileName).PcbPath;
    if (fileName.size() < 5 || fileName[fileName.size() - 4] != '.')
        return Error{ErrorKind::BadArgument,
                     path + ": a board file's name must end in a three-letter extension such as "
                            ".pcb, so that its drill files can be named beside it"};
    for (const std::string_view derived : {".txt", ".srt", ".fin"}) {
        if (endsWithExtension(fileName, derived))
            return Error{ErrorKind::BadArgument,
                         path + ": has the extension of a derived file; converting it would "
                                "overwrite the board itself"};
    }
    return {};
}

Result<std::size_t> ExtractDrillPoints(FileTable &files, const DrillPaths &paths,
                                       SortedList &list) {
    list.clear();
    const auto boardNumber = files.FreeFileNumber();
    if (!boardNumber)
        return boardNumber.error();
    if (Status opened = files.OpenForInput(boardNumber.value(), paths.PcbPath); !opened)
        return opened.error();
    const auto pointNumber = files.FreeFileNumber();
    if (!pointNumber) {
        files.AbandonFile(boardNumber.value());
        return pointNumber.error();
    }
    if (Status opened = files.OpenForOutput(pointNumber.value(), paths.TxtPath); !opened) {
        files.AbandonFile(boardNumber.value());
        return opened.error();
    }
    ItemReader &board = *files.reader(boardNumber.value());
    ItemWriter &points = *files.writer(pointNumber.value());
    const auto fail = [&](std::string message) -> Error {
        files.AbandonFile(pointNumber.value());
        files.AbandonFile(boardNumber.value());
        list.clear();
        return Error{ErrorKind::BadBoard, std::move(message)};
    };

    ItemView header;
    if (!board.nextItem(header))
        return fail(paths.PcbPath + ": the file is empty; it is not a \"PCB FILE 4\" board");
    std::string scratch;
    if (!matches(header, Header, scratch))
        return fail(at(paths.PcbPath, header.line) + "not a \"PCB FILE 4\" board: it begins with " +
                    describe(header));

    Coordinate x;
    Coordinate y;
    std::size_t count = 0;
    const auto emit = [&]() -> bool {
        // The point line is x and y in their written forms. Its sorted entry
        // is the same without the blank for x's sign; a negative x keeps its
        // minus.
        const std::string_view xPlain = x.plain();
        const std::string_view yPlain = y.plain();
        char *const start = points.room(xPlain.size() + yPlain.size() + 6);
        char *end = writtenNumber(writtenNumber(start, xPlain), yPlain);
        const std::size_t entryStart = xPlain.front() == '-' ? 0 : 1;
        if (!list.add(std::string_view(start + entryStart,
                                       static_cast<std::size_t>(end - start) - entryStart)))
            return false;
        *end++ = '\r';
        *end++ = '\n';
        points.wrote(end);
        ++count;
        return true;
    };
    const auto notNumber = [&](const char *record, std::size_t recordLine) {
        const Coordinate &bad = x.isNumber ? y : x;
        return fail(at(paths.PcbPath, bad.line) + "the " + (x.isNumber ? "y" : "x") +
                    " coordinate of the " + record + " record of line " +
                    std::to_string(recordLine) + " is " + bad.found + ", not a number");
    };
    const auto cutShort = [&](const char *record, std::size_t recordLine) {
        return fail(at(paths.PcbPath, board.line()) + "the board ends inside the " + record +
                    " record that begins on line " + std::to_string(recordLine));
    };

    // Outside a record only keywords count, and every keyword begins with
    // one of these letters: lines without any are passed over unread.
    static const ItemReader::ByteSet keywordStarts = ItemReader::lineSkipSet("CEF");
    ItemView item;
    ItemView value;
    for (;;) {
        board.skipLinesWithout(keywordStarts);
        if (!board.nextItem(item))
            break;
        if (item.kind != ItemKind::Text || item.text.size() > 6)
            continue;
        const std::string_view keyword = item.text;
        if (isText(keyword, "ENDPCB")) {
            files.AbandonFile(boardNumber.value()); // read only: nothing to put in place
            return count;
        }
        const bool pad = isText(keyword, "CP") || isText(keyword, "FP");
        const bool via = isText(keyword, "CV") || isText(keyword, "FV");
        if (!pad && !via)
            continue;
        const char *record =
            pad ? (keyword[0] == 'C' ? "CP" : "FP") : (keyword[0] == 'C' ? "CV" : "FV");
        const std::size_t recordLine = item.line;
        // x and y, then (for a pad) five fields passed over and the layer.
        if (!board.nextItem(value))
            return cutShort(record, recordLine);
        x.take(value, scratch);
        if (!board.nextItem(value))
            return cutShort(record, recordLine);
        y.take(value, scratch);
        bool drilled = via;
        if (pad) {
            if (!board.skipItems(5) || !board.nextItem(value))
                return cutShort(record, recordLine);
            drilled =
                value.plain ? value.text == std::string_view("13") : matches(value, "13", scratch);
        }
        if (!drilled)
            continue;
        if (!x.isNumber || !y.isNumber)
            return notNumber(record, recordLine);
        if (!emit())
            return fail(paths.PcbPath + ": more drill points than one conversion can hold");
    }
    return fail(at(paths.PcbPath, board.line()) + "the board ends without \"ENDPCB\"");
}

Status SortAndFinish(FileTable &files, const DrillPaths &paths, SortedList &list) {
    const auto failWith = [&](Error error) -> Status {
        files.AbandonAllFiles();
        list.clear();
        return error;
    };
    const auto sortedNumber = files.FreeFileNumber();
    if (!sortedNumber)
        return failWith(sortedNumber.error());
    if (Status opened = files.OpenForOutput(sortedNumber.value(), paths.SrtPath); !opened)
        return failWith(opened.error());
    ItemWriter &sorted = *files.writer(sortedNumber.value());
    const auto finalNumber = files.FreeFileNumber();
    if (!finalNumber)
        return failWith(finalNumber.error());
    if (Status opened = files.OpenForOutput(finalNumber.value(), paths.FinPath); !opened)
        return failWith(opened.error());
    ItemWriter &drill = *files.writer(finalNumber.value());

    // Every entry is x, a blank, then y's sign position, digits and a blank.
    // The sorted file holds the entries as lines; the final file gives each
    // coordinate a line of its own in the same written form.
    const std::size_t count = list.count();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view entry = list.entry(i);
        char *line = copyBytes(sorted.room(entry.size() + 2), entry);
        *line++ = '\r';
        *line++ = '\n';
        sorted.wrote(line);

        std::size_t gap = 0;
        while (entry[gap] != ' ')
            ++gap;
        char *lines = drill.room(entry.size() + 5);
        if (entry.front() != '-')
            *lines++ = ' ';
        lines = copyBytes(lines, entry.substr(0, gap + 1));
        *lines++ = '\r';
        *lines++ = '\n';
        lines = copyBytes(lines, entry.substr(gap + 1));
        *lines++ = '\r';
        *lines++ = '\n';
        drill.wrote(lines);
    }
    list.clear();
    // Only now do the point, sorted and final files take their places, so a
    // failure anywhere above leaves all three as they were.
    for (const int number : {sortedNumber.value(), finalNumber.value()}) {
        if (Status closed = files.CloseFile(number); !closed)
            return failWith(closed.error());
    }
    if (Status closed = files.CloseAllFiles(); !closed)
        return failWith(closed.error());
    return {};
}

Result<DrillConversion> ConvertBoard(FileTable &files, std::string_view directory,
                                     std::string_view fileName) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    DrillConversion conversion;
    conversion.paths = DeriveDrillPaths(directory, fileName);
    SortedList list;
    auto extracted = ExtractDrillPoints(files, conversion.paths, list);
    if (!extracted)
        return extracted.error();
    conversion.pointCount = extracted.value();
    if (Status finished = SortAndFinish(files, conversion.paths, list); !finished)
        return finished.error();
    return conversion;
}

} // namespace vesk
