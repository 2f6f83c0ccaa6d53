#pragma once

#include <filesystem>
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
//   .KEY.vesk-set         the record of a replacement under way
//   .KEY.N.vesk-old       the old N-th output, kept until the set is replaced

// Sixteen hex digits from the target's name without its extension, letters
// folded, so that b.txt and B.FIN share one key (the same files where names
// ignore case).
std::string outputSetKey(const std::filesystem::path &target);

std::filesystem::path temporaryNameFor(const std::filesystem::path &target);
std::filesystem::path lockNameFor(const std::filesystem::path &target);
std::filesystem::path journalNameFor(const std::filesystem::path &target);
std::filesystem::path backupNameFor(const std::filesystem::path &target, std::size_t index);

// Whether name (a file name, no directory) is a temporary or a backup under
// key, or a temporary of an output named stem.EXT as earlier versions named
// them (.STEM.EXT.HEX.vesk-tmp).
bool isTemporaryOf(std::string_view name, std::string_view key);
bool isBackupOf(std::string_view name, std::string_view key);
bool isEarlierTemporaryOf(std::string_view name, std::string_view stem);

} // namespace vesk
