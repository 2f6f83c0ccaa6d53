#include "drillconversion.h"

#include "nativepath.h"

#include <algorithm>
#include <cctype>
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

bool matches(const ItemView &item, std::string_view text, std::string &scratch) {
    switch (item.kind) {
    case ItemKind::Text:
        return item.text == text;
    case ItemKind::Number:
        scratch.resize(item.text.size() + 1);
        scratch.resize(normalizeNumber(item.text, scratch.data()));
        return scratch == text;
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
struct Coordinate {
    bool isNumber = false;
    std::string plain;
    std::size_t line = 0;
    std::string found;

    void take(const ItemView &item) {
        line = item.line;
        isNumber = item.kind == ItemKind::Number;
        if (isNumber) {
            plain.resize(item.text.size() + 1);
            plain.resize(normalizeNumber(item.text, plain.data()));
        } else {
            found = describe(item);
        }
    }
};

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

    if (board.AtEnd())
        return fail(paths.PcbPath + ": the file is empty; it is not a \"PCB FILE 4\" board");
    const ItemView header = board.ReadItem().value();
    std::string scratch;
    if (!matches(header, Header, scratch))
        return fail(at(paths.PcbPath, header.line) + "not a \"PCB FILE 4\" board: it begins with " +
                    describe(header));

    Coordinate x;
    Coordinate y;
    std::string line;
    std::size_t count = 0;
    const auto emit = [&]() -> bool {
        if (!x.isNumber || !y.isNumber)
            return false;
        // Sorted entry: x in its written form without the blank for its sign
        // (a negative x keeps its minus), a blank, y in its written form.
        line.clear();
        if (x.plain.front() != '-')
            line += ' ';
        const std::size_t entryStart = line.size();
        line += x.plain;
        line += ' ';
        if (y.plain.front() != '-')
            line += ' ';
        line += y.plain;
        line += ' ';
        list.add(std::string_view(line).substr(entryStart));
        line += "\r\n";
        points.writeRaw(line);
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

    while (!board.AtEnd()) {
        const ItemView item = board.ReadItem().value();
        if (item.kind != ItemKind::Text || item.text.size() > 6)
            continue;
        const std::string_view keyword = item.text;
        if (keyword == "ENDPCB") {
            files.AbandonFile(boardNumber.value()); // read only: nothing to put in place
            return count;
        }
        const bool pad = keyword == "CP" || keyword == "FP";
        const bool via = keyword == "CV" || keyword == "FV";
        if (!pad && !via)
            continue;
        const char *record =
            pad ? (keyword == "CP" ? "CP" : "FP") : (keyword == "CV" ? "CV" : "FV");
        const std::size_t recordLine = item.line;
        const int fields = pad ? 8 : 2;
        bool drilled = via;
        for (int field = 1; field <= fields; ++field) {
            if (board.AtEnd())
                return cutShort(record, recordLine);
            const ItemView value = board.ReadItem().value();
            if (field == 1)
                x.take(value);
            else if (field == 2)
                y.take(value);
            else if (field == 8)
                drilled = matches(value, "13", scratch);
        }
        if (drilled && !emit())
            return notNumber(record, recordLine);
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

    const std::size_t count = list.count();
    for (std::size_t i = 0; i < count; ++i)
        sorted.writeLine(list.entry(i));
    // Every entry is x, a blank, then y's sign position, digits and a blank;
    // each coordinate gets a line of its own in the same written form.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view entry = list.entry(i);
        const std::size_t gap = entry.find(' ');
        const std::string_view xText = entry.substr(0, gap);
        if (xText.front() != '-')
            drill.writeRaw(" ");
        drill.writeRaw(xText);
        drill.writeRaw(" \r\n");
        drill.writeRaw(entry.substr(gap + 1));
        drill.writeRaw("\r\n");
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
