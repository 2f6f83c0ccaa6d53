/*
 * Builds the one-line message a person sees for a finding: the board's path, the line, then one
 * sentence chosen by kind. The record is named by the keyword from recordKeyword, so an F-form pad
 * is called FP and not CP.
 */
#include "board/boardmodel.h"

namespace vesk {

std::string BoardFinding::message(std::string_view boardPath) const {
    std::string out(boardPath);
    out += ':' + std::to_string(line) + ": ";
    // Empty for RecordKind::Other, so a kind whose sentence uses theRecord needs a finding with a
    // real record kind.
    std::string name(recordKeyword(record, fForm));
    const std::string theRecord = "the " + name + " record";
    // There is no default: a kind without a case here would give only the path and line, with no
    // sentence.
    switch (kind) {
    case BoardFindingKind::UnknownRecord:
        out += "a record the model does not know, " + text + ", passed over";
        break;
    case BoardFindingKind::StrayItems:
        out += "numbers that belong to no record, passed over";
        break;
    case BoardFindingKind::FieldNotNumber:
        out += "field " + std::to_string(field) + " of " + theRecord + " is " + text +
               ", not a number; the record is kept without it";
        break;
    case BoardFindingKind::RecordCut:
        // A CP cut after 1 field gives "the CP record ends after 1 field; it is left out". COMP
        // and NETDEF differ: what was read of them is reported as kept.
        out += theRecord + " ends after " + std::to_string(count) +
               (count == 1 ? " field" : " fields") +
               (record == RecordKind::Component || record == RecordKind::Net
                    ? "; it is kept as far as it goes"
                    : "; it is left out");
        break;
    case BoardFindingKind::ExtraFields:
        out += theRecord + " holds " + std::to_string(count) +
               (count == 1 ? " number" : " numbers") + " more on its line, passed over";
        break;
    case BoardFindingKind::TextMissing:
        out += theRecord + " has no text on the line after it";
        break;
    case BoardFindingKind::TextCut:
        // The limit is taken from the constant, so the sentence follows when it changes.
        out += "a text of " + theRecord + " is longer than " + std::to_string(KeptTextBytes) +
               " bytes; its beginning is kept";
        break;
    case BoardFindingKind::NumberCut:
        out += "a number of " + theRecord + " is longer than " + std::to_string(KeptNumberBytes) +
               " characters; its beginning is kept";
        break;
    case BoardFindingKind::ComponentNotClosed:
        out += "the COMP record has no ENDCOMP before the next COMP or the end";
        break;
    case BoardFindingKind::EndWithoutComponent:
        out += "an ENDCOMP without a COMP before it, passed over";
        break;
    case BoardFindingKind::NetUnreadable:
        out += "the NETDEF record is out of its shape at " + text + "; it is kept up to there";
        break;
    }
    return out;
}

} // namespace vesk
