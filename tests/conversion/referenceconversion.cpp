/*
 * Collects the first two fields of the wanted pad and via records of a board, sorts them as lines
 * of text, and writes them out again as single items. The file numbers 1 and 2 are used again from
 * step to step, so a step must give up its files before the next one opens them. Failures during
 * the scan abandon all files before returning false.
 */
#include "referenceconversion.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

namespace vesk::testing {

namespace {

// Ignores letter case: "Ab" and "aB" are neither less than the other, so the list treats them as
// equal.
bool textOrderLess(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool isNumber(const ItemValue &v) {
    return std::holds_alternative<NumberValue>(v);
}

} // namespace

bool referenceConversion(FileTable &files, const std::string &board, const std::string &txt,
                         const std::string &srt, const std::string &fin) {
    if (!files.OpenForInput(1, board).ok() || !files.OpenForOutput(2, txt).ok())
        return false;
    if (files.AtEnd(1) || !MatchesText(files.ReadItem(1).value(), "PCB FILE 4")) {
        files.AbandonAllFiles();
        return false;
    }
    // Running out of items before ENDPCB counts as failure, even if points were written.
    bool ended = false;
    while (!ended && !files.AtEnd(1)) {
        const ItemValue item = files.ReadItem(1).value();
        if (MatchesText(item, "ENDPCB")) {
            ended = true;
            continue;
        }
        const bool pad = MatchesText(item, "CP") || MatchesText(item, "FP");
        const bool via = MatchesText(item, "CV") || MatchesText(item, "FV");
        if (!pad && !via)
            continue;
        // The record's fields are taken off the file before any check, so that a skipped record's
        // fields are not scanned as keywords.
        std::vector<ItemValue> fields;
        for (int i = 0; i < (pad ? 8 : 2); ++i) {
            if (files.AtEnd(1)) {
                files.AbandonAllFiles();
                return false;
            }
            fields.push_back(files.ReadItem(1).value());
        }
        // Tested before the coordinates, so a pad skipped here may hold text in them without
        // failing the conversion.
        if (pad && !MatchesText(fields[7], "13"))
            continue;
        if (!isNumber(fields[0]) || !isNumber(fields[1])) {
            files.AbandonAllFiles();
            return false;
        }
        (void)files.WriteItems(2, {fields[0], fields[1]});
    }
    if (!ended) {
        files.AbandonAllFiles();
        return false;
    }
    files.AbandonFile(1);
    if (!files.CloseFile(2).ok())
        return false;

    // A multiset puts an entry equal to others after them: insertion at its
    // sorted place, as a sorted list box does.
    std::multiset<std::string, decltype(&textOrderLess)> list(&textOrderLess);
    (void)files.OpenForInput(1, txt);
    while (!files.AtEnd(1)) {
        auto read = files.ReadLine(1);
        if (!read) {
            files.AbandonAllFiles();
            return false;
        }
        std::string_view line = read.value().text;
        // Just one leading space goes: " 1200  3400 " is listed as "1200  3400 ", and the
        // remaining spaces take part in the sorting.
        if (line.starts_with(' '))
            line.remove_prefix(1);
        list.emplace(line);
    }
    (void)files.CloseAllFiles();
    (void)files.OpenForOutput(1, srt);
    for (const std::string &entry : list)
        (void)files.WriteItems(1, {TextValue{entry}});
    (void)files.CloseAllFiles();
    (void)files.OpenForInput(1, srt);
    (void)files.OpenForOutput(2, fin);
    // Two items make one point; each goes out by its own WriteItems call, where the scan wrote
    // both in one.
    while (!files.AtEnd(1)) {
        const ItemValue x = files.ReadItem(1).value();
        const ItemValue y = files.ReadItem(1).value();
        (void)files.WriteItems(2, {x});
        (void)files.WriteItems(2, {y});
    }
    return files.CloseAllFiles().ok();
}

} // namespace vesk::testing
