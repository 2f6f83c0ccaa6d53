/*
 * Makes and recognizes the names of the hidden working files that stand beside a set of outputs.
 * Each such name starts with a dot and, in all that are made here, the key from outputSetKey(), a
 * hash of the target's stem, so every output of one board leads to the same key. The functions
 * ending in "Of" take such names apart again and must change together with the ones that build
 * them. Only names are handled here; no file is opened or looked up.
 */
#include "files/outputnames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>

namespace vesk {

namespace {

constexpr char Hex[] = "0123456789abcdef";

// Writes the lowest four bits first, so 0x1a2b with a count of 4 gives "b2a1". The width is fixed,
// with zeros filling the end. Another order would change every key, and files already on disk
// would no longer be recognized.
std::string hexDigits(std::uint64_t bits, int count) {
    std::string out;
    for (int i = 0; i < count; ++i, bits >>= 4)
        out += Hex[bits & 15];
    return out;
}

// The bytes are passed on as char8_t so that the path reads them as UTF-8 on every platform; a
// plain char string would go through the code page on Windows.
std::filesystem::path hidden(const std::filesystem::path &target, const std::string &name) {
    return target.parent_path() / std::filesystem::path(std::u8string(
                                      reinterpret_cast<const char8_t *>(name.data()), name.size()));
}

bool isHexDigits(std::string_view text) {
    // Hex has lowercase letters only, so a name with uppercase digits is not recognized.
    return !text.empty() && text.find_first_not_of(Hex) == std::string_view::npos;
}

// What stands between ".KEY." and the ending, or nothing when name is not
// framed so.
std::optional<std::string_view> middleUnder(std::string_view name, std::string_view key,
                                            std::string_view ending) {
    // The 3 stands for the two dots around the key and at least one character between; it also
    // keeps the indexing below in range. With key "k", ".k.7.vesk-old" yields "7".
    if (name.size() < key.size() + ending.size() + 3 || name[0] != '.' ||
        name.substr(1, key.size()) != key || name[key.size() + 1] != '.' || !name.ends_with(ending))
        return std::nullopt;
    return name.substr(key.size() + 2, name.size() - key.size() - 2 - ending.size());
}

// The fab outputs of a board (BOARD-PTH.drl, BOARD-NPTH.drl, BOARD-fab.zip)
// belong to its set: their stems lose those endings for the key, every one
// of them, so that a board named so itself (B-fab.pcb) keeps one key too.
std::u8string_view setStem(std::u8string_view stem) {
    // One pass tries the endings in a fixed order, so "x-pth-fab" loses only "-fab" in the first
    // and "-pth" in the second. The loop ends with a pass that cuts nothing.
    for (bool cut = true; cut;) {
        cut = false;
        for (const std::u8string_view ending : {u8"-pth", u8"-npth", u8"-fab"}) {
            // A stem that is nothing but an ending, such as "-fab", is kept, so cutting never
            // leaves it empty.
            if (stem.size() <= ending.size())
                continue;
            const std::u8string_view tail = stem.substr(stem.size() - ending.size());
            bool same = true;
            for (std::size_t i = 0; i < tail.size(); ++i) {
                const char8_t c = tail[i];
                const char8_t folded =
                    (c >= u8'A' && c <= u8'Z') ? char8_t(c + (u8'a' - u8'A')) : c;
                same = same && folded == ending[i];
            }
            if (same) {
                stem = stem.substr(0, stem.size() - ending.size());
                cut = true;
            }
        }
    }
    return stem;
}

} // namespace

std::string outputSetKey(const std::filesystem::path &target) {
    // Kept in a variable because stem is a view into it. Only the last extension is dropped:
    // "a.b.gtl" has the stem "a.b".
    const std::u8string whole = target.filename().replace_extension().u8string();
    const std::u8string_view stem = setStem(whole);
    // FNV-1a: short, stable from run to run, and spread enough for the few
    // boards of one directory.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char8_t c : stem) {
        const auto byte = static_cast<unsigned char>(c);
        // Folds ASCII letters only, so "BOARD-PTH.drl" and "board.gtl" both hash "board", while
        // other UTF-8 bytes count as they are.
        hash ^= (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
        hash *= 1099511628211ull;
    }
    return hexDigits(hash, 16);
}

// The random digits keep two writers of the same target from choosing the same temporary file.
std::filesystem::path temporaryNameFor(const std::filesystem::path &target) {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t(random()) << 32) ^ random();
    return hidden(target, "." + outputSetKey(target) + "." + hexDigits(bits, 8) + ".vesk-tmp");
}

// Has no random part: runs that start from different outputs of one set must arrive at the same
// name.
std::filesystem::path lockNameFor(const std::filesystem::path &target) {
    return hidden(target, "." + outputSetKey(target) + ".vesk-lock");
}

std::filesystem::path spareLockNameFor(const std::filesystem::path &target) {
    return hidden(target, "." + outputSetKey(target) + ".2.vesk-lock");
}

std::string newReplacementTag() {
    std::random_device random;
    return hexDigits((std::uint64_t(random()) << 32) ^ random(), 8);
}

std::filesystem::path journalNameFor(const std::filesystem::path &target, std::string_view tag) {
    // An empty tag drops its dot as well, giving ".KEY.vesk-set", which journalTagOf() reads back
    // as an empty tag.
    const std::string tagPart = tag.empty() ? "" : "." + std::string(tag);
    return hidden(target, "." + outputSetKey(target) + tagPart + ".vesk-set");
}

std::filesystem::path backupNameFor(const std::filesystem::path &target, std::string_view tag,
                                    std::size_t index) {
    const std::string tagPart = tag.empty() ? "" : "." + std::string(tag);
    return hidden(target,
                  "." + outputSetKey(target) + tagPart + "." + std::to_string(index) + ".vesk-old");
}

std::optional<std::string> journalTagOf(std::string_view name, std::string_view key) {
    constexpr std::string_view Ending = ".vesk-set";
    // middleUnder() does not fit here, as it demands something between key and ending, while an
    // untagged journal has nothing there. An empty string therefore means a journal without a tag,
    // and nullopt means no journal at all.
    if (name.size() < key.size() + Ending.size() + 1 || name[0] != '.' ||
        name.substr(1, key.size()) != key || !name.ends_with(Ending))
        return std::nullopt;
    const std::string_view rest =
        name.substr(key.size() + 1, name.size() - key.size() - 1 - Ending.size());
    if (rest.empty())
        return std::string();
    if (rest[0] != '.' || !isHexDigits(rest.substr(1)))
        return std::nullopt;
    return std::string(rest.substr(1));
}

bool isOwnOutputName(std::string_view name, std::string_view key, std::string_view boardName) {
    static constexpr std::string_view Extensions[] = {
        "txt", "srt", "fin", "drl", "drr", "svg", "gtl", "gbl", "g1",  "g2", "g3",
        "g4",  "gts", "gbs", "gtp", "gbp", "gto", "gbo", "gko", "ipc", "zip"};
    // Only a bare file name passes, never one with a directory or drive part, nor the board file
    // itself. The length 4 is given because the literal contains a NUL, which would otherwise end
    // it.
    if (name.empty() || name == "." || name == ".." || name == boardName ||
        name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        return false;
    const std::size_t dot = name.rfind('.');
    // Refuses names without an extension and those whose only dot comes first, such as ".drl".
    if (dot == 0 || dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    for (char &c : extension)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    if (std::find(std::begin(Extensions), std::end(Extensions), extension) == std::end(Extensions))
        return false;
    const std::u8string bytes(reinterpret_cast<const char8_t *>(name.data()), name.size());
    return outputSetKey(std::filesystem::path(bytes)) == key;
}

bool isTemporaryOf(std::string_view name, std::string_view key) {
    const auto middle = middleUnder(name, key, ".vesk-tmp");
    return middle && isHexDigits(*middle);
}

std::optional<std::string> backupTagOf(std::string_view name, std::string_view key) {
    const auto found = middleUnder(name, key, ".vesk-old");
    if (!found)
        return std::nullopt;
    // .KEY.N.vesk-old, or .KEY.TAG.N.vesk-old
    const std::string_view middle = *found;
    const std::size_t dot = middle.find('.');
    const std::string_view tag = dot == std::string_view::npos ? "" : middle.substr(0, dot);
    const std::string_view index = dot == std::string_view::npos ? middle : middle.substr(dot + 1);
    // The split is at the first dot, so a further dot ends up in the index and fails the digit
    // test. Without a dot the whole middle is the index: "12" is backup 12 with an empty tag.
    if ((dot != std::string_view::npos && !isHexDigits(tag)) || index.empty() ||
        index.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::string(tag);
}

bool isBackupOf(std::string_view name, std::string_view key) {
    return backupTagOf(name, key).has_value();
}

// Matches names framed by the stem itself, compared case-sensitively, instead of by its key. After
// it come a part without dots and exactly 16 hex digits: for "board",
// ".board.gtl.0123456789abcdef.vesk-tmp" fits. The names from temporaryNameFor() have no such
// inner dot and are left to isTemporaryOf().
bool isEarlierTemporaryOf(std::string_view name, std::string_view stem) {
    constexpr std::string_view Ending = ".vesk-tmp";
    if (name.size() < stem.size() + Ending.size() + 2 || name[0] != '.' ||
        name.substr(1, stem.size()) != stem || name[stem.size() + 1] != '.' ||
        !name.ends_with(Ending))
        return false;
    const std::string_view rest =
        name.substr(stem.size() + 2, name.size() - stem.size() - 2 - Ending.size());
    const std::size_t dot = rest.find('.');
    return dot != 0 && dot != std::string_view::npos && rest.size() - dot - 1 == 16 &&
           isHexDigits(rest.substr(dot + 1));
}

} // namespace vesk
