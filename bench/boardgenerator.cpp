#include "boardgenerator.h"

#include <random>
#include <string>

namespace vesk::bench {

namespace {

class Writer {
public:
    explicit Writer(std::ostream &out) : m_out(out) { m_buffer.reserve(Flush + 4096); }
    ~Writer() { flush(); }
    Writer &operator<<(std::string_view text) {
        m_buffer.append(text);
        if (m_buffer.size() > Flush)
            flush();
        return *this;
    }
    Writer &operator<<(long long n) { return *this << std::string_view(std::to_string(n)); }
    void flush() {
        m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr std::size_t Flush = 1 << 20;
    std::ostream &m_out;
    std::string m_buffer;
};

} // namespace

void generateBoard(std::ostream &stream, std::uint64_t drilledPoints, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto pick = [&](long long n) {
        return static_cast<long long>(random() % std::uint64_t(n));
    };
    const auto coordinate = [&]() {
        return 100 + pick(20000);
    };
    Writer out(stream);
    const auto track = [&](const char *keyword, long long x, long long y) {
        out << keyword << "\r\n"
            << x << " " << y << " " << x + pick(400) << " " << y + pick(400) << " "
            << 8 + 8 * pick(4) << " " << 6 + pick(2) << " 1\r\n";
    };
    // A component's header as boards hold it: name, package, value, where
    // the two texts stand, its origin.
    const auto header = [&](long long component, const char *package, long long x, long long y) {
        out << "COMP\r\n"
            << (package[0] == 'R' ? "R" : "U") << component << "\r\n"
            << package << "\r\n"
            << (package[0] == 'R' ? "10k" : "NE555") << "\r\n " << x - 40 << " " << y - 60
            << " 60 1 12 7\r\n " << x - 40 << " " << y - 60 << " 60 1 12 7\r\n"
            << x << " " << y << " 1 2 2\r\n";
    };
    // Per drilled point this gives about what real boards hold: 1.8 pads, of
    // which 0.6 are drilled, 4.5 tracks, 0.2 arcs, 0.6 components, 19 lines
    // and 250 bytes.
    out << "PCB FILE 4\r\n";
    std::uint64_t left = drilledPoints;
    long long component = 0;
    while (left > 0) {
        // A through-hole part: 1 to 4 pads on layer 13, the origin's pad on
        // layer 1, its outline.
        const long long x = coordinate(), y = coordinate();
        header(++component, "DIP", x, y);
        const long long pads = std::min<long long>(1 + pick(4), static_cast<long long>(left));
        for (long long p = 0; p < pads; ++p) {
            out << "CP\r\n"
                << x + (p / 2) * 100 << " " << y + (p % 2) * 300 << " 75 75 1 28 1 13\r\n"
                << p + 1 << "\r\n";
        }
        left -= static_cast<std::uint64_t>(pads);
        out << "CP\r\n" << x << " " << y << " 1 1 6 0 1 1\r\n0\r\n";
        for (long long t = 4 + pick(2); t > 0; --t)
            track("CT", x - 50, y - 50);
        out << "ENDCOMP\r\n";
        if (pick(2) == 0) {
            // An SMD part: its pads are not drilled.
            const long long sx = coordinate(), sy = coordinate();
            header(++component, "RC0805", sx, sy);
            out << "CP\r\n"
                << sx << " " << sy << " 50 45 2 0 1 6\r\n2\r\nCP\r\n"
                << sx + 75 << " " << sy << " 50 45 2 0 1 6\r\n1\r\n";
            for (int t = 0; t < 4; ++t)
                track("CT", sx - 20, sy - 20);
            out << "ENDCOMP\r\n";
        }
        // Free copper between the parts, now and then a via and a string.
        for (long long t = pick(12); t > 0; --t)
            track("FT", coordinate(), coordinate());
        if (pick(2) == 0)
            out << "CA\r\n" << x << " " << y << " 100 0 90 8 1\r\n";
        if (left > 0 && pick(4) == 0) {
            out << "CV\r\n" << coordinate() << " " << coordinate() << " 40 20\r\n";
            --left;
        }
        if (pick(16) == 0)
            out << "FS\r\n"
                << x << " " << -pick(500) << " 60 16 0 8\r\n\"net " << component << "\"\r\n";
    }
    out << "ENDPCB\r\n";
}

} // namespace vesk::bench
