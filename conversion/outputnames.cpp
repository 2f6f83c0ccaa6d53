/*
 * Derives the names of hidden helper files that stand beside an output, and recognises some of
 * them again. The builders join a key, hashed from the target's file name without its extension,
 * to an ending for the kind of file; the matchers check a name for the same layout. A change to
 * the layout must therefore be made on both sides.
 */
#include "conversion/outputnames.h"

#include <cstdint>
#include <random>

namespace vesk {

namespace {

constexpr char Hex[] = "0123456789abcdef";

// Lowest digit first, so 0x1a with count 2 gives "a1"; bits beyond count digits are dropped.
std::string hexDigits(std::uint64_t bits, int count) {
    std::string out;
    for (int i = 0; i < count; ++i, bits >>= 4)
        out += Hex[bits & 15];
    return out;
}

// The bytes go in as char8_t so that the path takes them as UTF-8, not in the platform's narrow
// encoding.
std::filesystem::path hidden(const std::filesystem::path &target, const std::string &name) {
    return target.parent_path() / std::filesystem::path(std::u8string(
                                      reinterpret_cast<const char8_t *>(name.data()), name.size()));
}

bool isHexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of(Hex) == std::string_view::npos;
}

// ".KEY." then a hex or decimal part, then the ending.
bool isUnder(std::string_view name, std::string_view key, std::string_view ending) {
    // The 3 covers two dots and at least one digit; the length is tested first so that the
    // indexing after it stays within name.
    if (name.size() < key.size() + ending.size() + 3 || name[0] != '.' ||
        name.substr(1, key.size()) != key || name[key.size() + 1] != '.' || !name.ends_with(ending))
        return false;
    return isHexDigits(name.substr(key.size() + 2, name.size() - key.size() - 2 - ending.size()));
}

} // namespace

std::string outputSetKey(const std::filesystem::path &target) {
    const std::u8string stem = target.filename().replace_extension().u8string();
    // FNV-1a: short, stable from run to run, and spread enough for the few
    // boards of one directory.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char8_t c : stem) {
        const auto byte = static_cast<unsigned char>(c);
        // Folds ASCII capitals only, so Board.drl and BOARD.drl share a key.
        hash ^= (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
        hash *= 1099511628211ull;
    }
    return hexDigits(hash, 16);
}

// Random, so a second call gives another name: keep the path returned.
std::filesystem::path temporaryNameFor(const std::filesystem::path &target) {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t(random()) << 32) ^ random();
    return hidden(target, "." + outputSetKey(target) + "." + hexDigits(bits, 8) + ".vesk-tmp");
}

std::filesystem::path lockNameFor(const std::filesystem::path &target) {
    return hidden(target, "." + outputSetKey(target) + ".vesk-lock");
}

std::filesystem::path journalNameFor(const std::filesystem::path &target) {
    return hidden(target, "." + outputSetKey(target) + ".vesk-set");
}

std::filesystem::path backupNameFor(const std::filesystem::path &target, std::size_t index) {
    return hidden(target, "." + outputSetKey(target) + "." + std::to_string(index) + ".vesk-old");
}

bool isTemporaryOf(std::string_view name, std::string_view key) {
    return isUnder(name, key, ".vesk-tmp");
}

bool isBackupOf(std::string_view name, std::string_view key) {
    return isUnder(name, key, ".vesk-old");
}

bool isEarlierTemporaryOf(std::string_view name, std::string_view stem) {
    constexpr std::string_view Ending = ".vesk-tmp";
    if (name.size() < stem.size() + Ending.size() + 2 || name[0] != '.' ||
        name.substr(1, stem.size()) != stem || name[stem.size() + 1] != '.' ||
        !name.ends_with(Ending))
        return false;
    const std::string_view rest =
        name.substr(stem.size() + 2, name.size() - stem.size() - 2 - Ending.size());
    const std::size_t dot = rest.find('.');
    // Here the stem itself is matched, not its key. With stem BOARD,
    // ".BOARD.drl.0123456789abcdef.vesk-tmp" leaves "drl.0123456789abcdef": the dot is at 3, and
    // 20 - 3 - 1 = 16 digits follow.
    return dot != 0 && dot != std::string_view::npos && rest.size() - dot - 1 == 16 &&
           isHexDigits(rest.substr(dot + 1));
}

} // namespace vesk
