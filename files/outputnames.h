#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The hidden files beside a board's outputs. The outputs of one board share
// their name up to the extension; their hidden files are named by a short key
// of that name, so that a board name of any length leaves room for them, and
// the next conversion of the same board finds what an interrupted one left.
// Every name begins with a dot and ends in a word of its own, so no pattern
// the system lists or washes ever matches one.
//
//   .KEY.RANDOM.vesk-tmp  an output being written
//   .KEY.vesk-lock        held while a conversion writes the set
//   .KEY.TAG.vesk-set     the record of a replacement under way
//   .KEY.TAG.N.vesk-old   the old N-th output, kept until the set is replaced
//
// TAG is new for every replacement, so no file planted under a name this
// program will use can stand in its way; earlier versions wrote the record
// and the backups without it (.KEY.vesk-set, .KEY.N.vesk-old), which are
// still settled.

// Sixteen hex digits from the target's name without its extension, letters
// folded, so that b.txt and B.FIN share one key (the same files where names
// ignore case); the endings -PTH, -NPTH and -fab of the fab outputs are not
// part of it, so b-PTH.drl and b-fab.zip are of b's set.
std::string outputSetKey(const std::filesystem::path &target);

std::filesystem::path temporaryNameFor(const std::filesystem::path &target);
std::filesystem::path lockNameFor(const std::filesystem::path &target);
// Where the lock's own name holds something this program did not make
// (.KEY.2.vesk-lock): every run of the same user makes the same choice.
std::filesystem::path spareLockNameFor(const std::filesystem::path &target);
// A fresh tag for one replacement.
std::string newReplacementTag();
// With an empty tag, the names earlier versions used.
std::filesystem::path journalNameFor(const std::filesystem::path &target, std::string_view tag);
std::filesystem::path backupNameFor(const std::filesystem::path &target, std::string_view tag,
                                    std::size_t index);
// The tag of a record's name under key (empty for the earlier name), or
// nothing when name is not a record under key.
std::optional<std::string> journalTagOf(std::string_view name, std::string_view key);

// The tag of a backup's name under key (empty for the earlier name), or
// nothing when name is not a backup under key.
std::optional<std::string> backupTagOf(std::string_view name, std::string_view key);

// Whether a name read from a record may be one of the set's own outputs: a
// plain name in the set's directory (no separator, no "..", nothing
// absolute), under key, with the extension of an output this program
// writes, and not the board's own name.
bool isOwnOutputName(std::string_view name, std::string_view key, std::string_view boardName);

// Whether name (a file name, no directory) is a temporary or a backup under
// key, or a temporary of an output named stem.EXT as earlier versions named
// them (.STEM.EXT.HEX.vesk-tmp).
bool isTemporaryOf(std::string_view name, std::string_view key);
bool isBackupOf(std::string_view name, std::string_view key);
bool isEarlierTemporaryOf(std::string_view name, std::string_view stem);

} // namespace vesk
