/*
 * Keeps the drill output choices as blank-separated words on one settings line. A choice is stored
 * by its word being present, so loading and saving must use the same spellings.
 */
#include "settings/drillchoices.h"

#include "settings/settings.h"

#include <sstream>

namespace vesk {

Result<AddedOutputs> LoadDrillChoices(FileTable &files, const std::string &dir) {
    AddedOutputs choices;
    auto line = ReadSettingsFile(files, dir + std::string(DrillSettingsFile));
    if (!line) {
        // A missing or empty file leaves the default choices; other read errors go to the caller.
        if (line.error().kind == ErrorKind::NotFound || line.error().kind == ErrorKind::AtEndOfFile)
            return choices;
        return line.error();
    }
    std::istringstream words(line.value());
    std::string word;
    // Words may come in any order, and unknown ones are skipped without an error.
    while (words >> word) {
        if (word == "excellon")
            choices.excellon = true;
        else if (word == "report")
            choices.report = true;
        else if (word == "shortest")
            choices.order = DrillOrder::Shortest;
    }
    return choices;
}

Status SaveDrillChoices(FileTable &files, const std::string &dir, const AddedOutputs &choices) {
    std::string line;
    const auto add = [&line](bool chosen, const char *word) {
        if (!chosen)
            return;
        if (!line.empty())
            line += ' ';
        line += word;
    };
    add(choices.excellon, "excellon");
    add(choices.report, "report");
    add(choices.order == DrillOrder::Shortest, "shortest");
    return WriteSettingsFile(files, dir, DrillSettingsFile, line);
}

} // namespace vesk
