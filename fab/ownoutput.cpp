/*
 * Decides from the first 512 bytes whether a drill file or a drill report is the tool's own. A
 * report shows it in its title line, an Excellon file in its second line.
 */
#include "fab/ownoutput.h"

#include "base/nativepath.h"
#include "fab/drillreport.h"
#include "fab/excellon.h"
#include "fab/programname.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace vesk {

namespace {

// The line that begins at from, and where the next one begins.
std::string_view lineAt(std::string_view text, std::size_t &from) {
    // Without a line end the line runs to the end of the text; CR, LF and CR LF each end one line.
    const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    const std::string_view line = text.substr(from, end - from);
    from = end;
    if (from < text.size() && text[from] == '\r')
        ++from;
    if (from < text.size() && text[from] == '\n')
        ++from;
    return line;
}

} // namespace

bool isOwnDrillOutput(const std::string &path) {
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in)
        return false;
    char head[512];
    in.read(head, sizeof head);
    const std::string_view text(head, static_cast<std::size_t>(in.gcount()));
    // The trailing space is kept, so that a longer word with the same beginning does not match.
    const std::string maker = programName().substr(0, programName().find(' ') + 1);
    std::size_t at = 0;
    const std::string_view first = lineAt(text, at);
    if (first.starts_with(std::string(DrillReportTitleStart) + maker))
        return true;
    if (first != ExcellonFirstLine)
        return false;
    return lineAt(text, at).starts_with(std::string(ExcellonCommentStart) + maker);
}

} // namespace vesk
