/*
 * Turns the Fab choices into one line of words and back. Loading starts from the defaults and lets
 * each known word change one of them, so an odd word costs only its own setting. Saving writes the
 * mask expansion through the same text function that other callers can use.
 */
#include "settings/fabchoices.h"

#include "settings/settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace vesk {

// Three decimals, then trailing zeros and a bare point go: 2.5 gives "2.500", then "2.5"; 100
// gives "100.000", then "100", as the point stops the stripping.
std::string maskExpansionText(double mil) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", mil);
    std::string out(text);
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

Result<FabChoices> LoadFabChoices(FileTable &files, const std::string &dir) {
    FabChoices choices;
    auto line = ReadSettingsFile(files, dir + std::string(FabSettingsFile));
    if (!line) {
        if (line.error().kind == ErrorKind::NotFound || line.error().kind == ErrorKind::AtEndOfFile)
            return choices;
        return line.error();
    }
    std::istringstream words(line.value());
    std::string word;
    while (words >> word) {
        if (word == "gerber") {
            choices.gerber = true;
        } else if (word == "fab") {
            choices.fabPackage = true;
        } else if (word == "openvias") {
            choices.openVias = true;
        } else if (word.starts_with("mask=")) {
            double mil = 0;
            // Skips the five characters of "mask=".
            const char *first = word.data() + 5;
            const char *last = word.data() + word.size();
            const auto [end, error] = std::from_chars(first, last, mil);
            // The whole rest must be a number, so "mask=2.5mil" changes nothing; from_chars also
            // reads "inf" and "nan", hence isfinite.
            if (error == std::errc() && end == last && first != last && std::isfinite(mil) &&
                mil >= 0 && mil <= LargestMaskExpansionMil)
                choices.maskExpansionMil = mil;
        }
    }
    return choices;
}

Status SaveFabChoices(FileTable &files, const std::string &dir, const FabChoices &choices) {
    std::string line;
    const auto add = [&line](bool chosen, const std::string &word) {
        if (!chosen)
            return;
        if (!line.empty())
            line += ' ';
        line += word;
    };
    add(choices.gerber, "gerber");
    add(choices.fabPackage, "fab");
    add(choices.openVias, "openvias");
    // Written even at its default, so the line is never empty.
    add(true, "mask=" + maskExpansionText(choices.maskExpansionMil));
    return WriteSettingsFile(files, dir, FabSettingsFile, line);
}

} // namespace vesk
