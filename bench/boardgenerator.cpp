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
    out << "PCB FILE 4\r\n";
    std::uint64_t left = drilledPoints;
    long long component = 0;
    while (left > 0) {
        const long long choice = pick(10);
        ++component;
        if (choice < 6) {
            // A through-hole part: 2 to 16 pads on layer 13.
            const long long x = coordinate(), y = coordinate();
            const long long pads = std::min<long long>(2 + pick(15), static_cast<long long>(left));
            out << "COMP\r\nU" << component << "\r\nDIP" << pads << "\r\nNE555\r\n " << x + 10
                << " " << y + 80 << " 60 16 24 8\r\n " << x + 10 << " " << y + 80
                << " 60 16 24 8\r\n"
                << x << " " << y << " 2 2 2\r\n";
            for (long long p = 0; p < pads; ++p) {
                out << "CP\r\n"
                    << x + (p / 2) * 100 << " " << y + (p % 2) * 300 << " 60 60 1 32 1 13\r\n"
                    << p + 1 << "\r\n";
                if (p % 4 == 0)
                    out << "CT\r\n" << x << " " << y << " " << x + 100 << " " << y << " 12 8 1\r\n";
            }
            out << "ENDCOMP\r\n";
            left -= static_cast<std::uint64_t>(pads);
        } else if (choice < 8) {
            // An SMD part: its pads are not drilled.
            const long long x = coordinate(), y = coordinate();
            out << "COMP\r\nR" << component << "\r\nRC0805\r\n10k\r\n " << x << " " << y
                << " 60 17 24 8\r\n " << x << " " << y << " 60 17 24 8\r\n"
                << x << " " << y << " 2 2 2\r\n\r\n"
                << "CP\r\n"
                << x << " " << y << " 50 45 2 0 1 6\r\n2\r\nCP\r\n"
                << x + 75 << " " << y << " 50 45 2 0 1 6\r\n1\r\nENDCOMP\r\n";
        } else {
            // A via with the track and arc that reach it, now and then a string.
            const long long x = coordinate(), y = coordinate();
            out << "CV\r\n" << x << " " << y << " 40 20\r\n";
            out << "CT\r\n"
                << x << " " << y << " " << coordinate() << " " << coordinate() << " 16 8 1\r\n";
            if (pick(3) == 0)
                out << "CA\r\n" << x << " " << y << " 100 0 90 8 1\r\n";
            if (pick(8) == 0)
                out << "CS\r\n"
                    << x << " " << -pick(500) << " 60 16 0 8\r\n\"net " << component << "\"\r\n";
            --left;
        }
    }
    out << "ENDPCB\r\n";
}

} // namespace vesk::bench
