#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vesk {

// An entry of up to 15 bytes as the sorted list keeps it: its bytes
// big-endian in two words, zero-padded, and its length in the last byte, so
// that comparing the words compares the texts. A point's entry is short; its
// lines are written from the words with whole-word stores, which need room
// for StoreRoom bytes beyond where they begin.
struct ShortEntry {
    static constexpr std::size_t MaxSize = 15;
    static constexpr std::size_t StoreRoom = 16;

    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // The entry of text, when text is short and has no byte that could be a
    // letter (no byte with bit 0x40 set), which the sorted order would fold.
    static bool from(std::string_view text, ShortEntry &entry) {
        const std::size_t n = text.size();
        if (n > MaxSize)
            return false;
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        // Each word read whole where the text allows, as two overlapping
        // reads that end with the text where it is shorter: the bytes before
        // a read's start are shifted out, those after the text are zeros.
        const char *const bytes = text.data();
        if (n >= 8) {
            high = loadBigEndian(bytes);
            if (n > 8)
                low = loadBigEndian(bytes + n - 8) << (8 * (16 - n));
        } else if (n >= 4) {
            high = (std::uint64_t(loadBigEndian32(bytes)) << 32) |
                   (std::uint64_t(loadBigEndian32(bytes + n - 4)) << (64 - 8 * n));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                high |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (56 - 8 * i);
        }
        if (((high | low) & 0x4040404040404040u) != 0)
            return false;
        entry = {high, low | n};
        return true;
    }

    std::size_t size() const { return static_cast<std::size_t>(low & 0xff); }
    char front() const { return static_cast<char>(high >> 56); }

    // Stores the entry's bytes at out, and whatever follows them up to
    // StoreRoom bytes.
    void store(char *out) const {
        const std::uint64_t first = bigEndian(high);
        const std::uint64_t second = bigEndian(low);
        std::memcpy(out, &first, 8);
        std::memcpy(out + 8, &second, 8);
    }
    // The entry without its first n bytes (n at most 15); the length byte is
    // no longer its size.
    ShortEntry bytesFrom(std::size_t n) const {
        if (n < 8) // the low word's top bits shifted in, in two steps so n = 0 shifts in none
            return {(high << (8 * n)) | ((low >> 1) >> (63 - 8 * n)), low << (8 * n)};
        return {low << (8 * (n - 8)), 0};
    }
    // Where the first blank stands, or size() when there is none.
    std::size_t firstBlank() const {
        if (const std::uint64_t at = blanksIn(high); at != 0)
            return static_cast<std::size_t>(std::countl_zero(at)) / 8;
        // The length byte is below 0x20 and is never taken for a blank.
        if (const std::uint64_t at = blanksIn(low); at != 0)
            return 8 + static_cast<std::size_t>(std::countl_zero(at)) / 8;
        return size();
    }

private:
    static std::uint64_t bigEndian(std::uint64_t word) {
        if constexpr (std::endian::native == std::endian::little)
            return __builtin_bswap64(word);
        return word;
    }
    static std::uint32_t loadBigEndian32(const char *bytes) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        if constexpr (std::endian::native == std::endian::little)
            return __builtin_bswap32(word);
        return word;
    }
    static std::uint64_t loadBigEndian(const char *bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        return bigEndian(word);
    }
    // The top bit of each byte of word that is a blank, and no other.
    static std::uint64_t blanksIn(std::uint64_t word) {
        constexpr std::uint64_t Low7 = 0x7f7f7f7f7f7f7f7fu;
        const std::uint64_t x = word ^ 0x2020202020202020u;
        return ~(((x & Low7) + Low7) | x | Low7);
    }
};

} // namespace vesk
