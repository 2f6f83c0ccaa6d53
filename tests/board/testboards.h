/*
 * Supplies board texts for tests: one fixed board written out line by line, a function that
 * changes line ends, and two generators that build boards from random draws. Both generators begin
 * with the same header line, append records to one string and finish with ENDPCB. Their only
 * source of chance is an engine started from the caller's seed, so within one build the same
 * arguments give the same board and a failing seed can be run again. Adding, removing or moving a
 * draw changes what a given seed produces from there on.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace vesk::testing {

// A board of the project's own with every record the model knows, in both
// forms: a component with a blank comment holding pads, a track, an arc, a
// string and a four-field via; then outside it a pad, a two-field via, a
// six-field track, an arc, a mirrored string, a net; an unknown record, a
// pad with a field that is no number, a track cut short, a stray ENDCOMP.
inline constexpr std::string_view EveryRecord = "PCB FILE 4\r\n"          // 1
                                                "COMP\r\n"                // 2
                                                "U1\r\n"                  // 3
                                                "DIP8\r\n"                // 4
                                                "\r\n"                    // 5: the comment, blank
                                                " 1000 2000 60 1 8 7\r\n" // 6
                                                " 1000 2100 60 1 8 7\r\n" // 7
                                                "1050 1950 2 2 2\r\n"     // 8
                                                "CP\r\n"                  // 9
                                                "1050 1950 62 62 1 28 1 13\r\n"        // 10
                                                "1\r\n"                                // 11
                                                "CP\r\n"                               // 12
                                                "1150 1950 62 50 2 0 1 6\r\n"          // 13
                                                "02\r\n"                               // 14
                                                "CT\r\n"                               // 15
                                                "1000 1900 1200 1900 8 7 1\r\n"        // 16
                                                "CA\r\n"                               // 17
                                                "1100 2000 34 15 8 7\r\n"              // 18
                                                "CS\r\n"                               // 19
                                                "1000 1850 48 17 8 7\r\n"              // 20
                                                "\"U1 top\"\r\n"                       // 21
                                                "CV\r\n"                               // 22
                                                "1300 1950 40 20\r\n"                  // 23
                                                "ENDCOMP\r\n"                          // 24
                                                "FP\r\n"                               // 25
                                                "-5 12.50 100 100 3 40 1 013\r\n"      // 26
                                                "GND\r\n"                              // 27
                                                "FV\r\n"                               // 28
                                                "2000 2100\r\n"                        // 29
                                                "FT\r\n"                               // 30
                                                "2000 2100 2500 2100 24 6\r\n"         // 31
                                                "FA\r\n"                               // 32
                                                "2500 2500 100 3 10 11\r\n"            // 33
                                                "FS\r\n"                               // 34
                                                "2600 -2700 60 16 8 8\r\n"             // 35
                                                "mirrored\r\n"                         // 36
                                                "NETDEF\r\n"                           // 37
                                                "GND\r\n"                              // 38
                                                "1\r\n"                                // 39
                                                "(\r\n"                                // 40
                                                "U1-1\r\n"                             // 41
                                                "J1-2\r\n"                             // 42
                                                ")\r\n"                                // 43
                                                "{\r\n"                                // 44
                                                "1050 1950 1\r\n"                      // 45
                                                "2000 2100 6\r\n"                      // 46
                                                "}\r\n"                                // 47
                                                "ZZ\r\n"                               // 48
                                                "1 2 3\r\n"                            // 49
                                                "CP\r\n"                               // 50
                                                "3000 3000 62 62 \"round\" 28 1 6\r\n" // 51
                                                "P1\r\n"                               // 52
                                                "CT\r\n"                               // 53
                                                "10 20 30\r\n"                         // 54
                                                "ENDCOMP\r\n"                          // 55
                                                "ENDPCB\r\n";                          // 56

// The same bytes with each CR LF as another line end.
inline std::string withLineEnds(std::string_view board, std::string_view lineEnd) {
    std::string out;
    for (std::size_t i = 0; i < board.size(); ++i) {
        // Only a CR directly followed by LF is replaced; a lone CR or LF is copied as it stands.
        // The length is tested before the next byte is read, so a CR at the very end stays within
        // bounds. With LF as the new line end, the six bytes of CP CR LF 12 become five.
        if (board[i] == '\r' && i + 1 < board.size() && board[i + 1] == '\n') {
            out += lineEnd;
            // Steps over the LF too, which would otherwise be copied after the new line end.
            ++i;
        } else {
            out += board[i];
        }
    }
    return out;
}

// A board of every form the item rules allow where the model and the
// conversion may part: records across lines, keywords where a name, a text
// or a size could stand, quoted and zero-led layers, records cut short,
// components left open, nets, unknown records and stray numbers.
inline std::string unusualBoard(std::uint32_t seed, int records = 300) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so pick(8) == 0 holds about once in eight draws; n must be above zero. The
    // remainder is taken straight from the engine, whose sequence the C++ standard fixes, whereas
    // the library's distributions may give different results in different implementations.
    const auto pick = [&](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // The whole part runs from -500 to 2499. About one value in eight gains .5, and about one in
    // ten of those without a minus sign gains a leading zero, so 7 can come out as 7, 7.5, 07 or
    // 07.5.
    const auto number = [&] {
        std::string n = std::to_string(pick(3000) - 500);
        if (pick(8) == 0)
            n += ".5";
        if (pick(10) == 0 && n.front() != '-')
            n = "0" + n;
        return n;
    };
    // The order matters, because some draws stop short of the end: x is last and is reached only
    // by a draw from all seven.
    const char *const layers[] = {"13", "013", "\"13\"", "6", "1", "13.0", "x"};
    // Here too the rare entries stand last. A draw from nine stops before NETDEF, and a draw from
    // eleven leaves out only CP.
    const char *const names[] = {"A", "CT", "",  "7",      "GND",  "ENDCOMP",
                                 "K", "CA", "1", "NETDEF", "COMP", "CP"};
    std::string out = "PCB FILE 4\r\n";
    // Mixes line ends within one board: about one call in three writes LF alone, the others CR LF.
    const auto end = [&] {
        out += pick(3) == 0 ? "\n" : "\r\n";
    };
    for (int i = 0; i < records; ++i) {
        switch (pick(10)) {
        case 0:
        case 1:
            out += pick(2) ? "CP" : "FP";
            end();
            // About one time in three the two coordinates stand on separate lines, so the record
            // runs across a line end. The layer x turns up about once in 210 of these pads, 1/30
            // times 1/7.
            out += number() + (pick(3) ? " " : "\r\n") + number() + " 62 62 1 " +
                   std::to_string(pick(60)) + " 1 " + layers[pick(pick(30) == 0 ? 7 : 6)];
            end();
            // Mostly one of the first nine names, which include the empty one and the keywords CT,
            // CA and ENDCOMP. NETDEF, COMP and CP need the wider draw made one time in twenty.
            out += names[pick(pick(20) == 0 ? 12 : 9)];
            end();
            break;
        case 2:
            out += pick(2) ? "CV" : "FV";
            end();
            out += number() + " " + number();
            if (pick(2))
                out += " 40 " + std::to_string(pick(50));
            end();
            // One via in four is followed by a line with a lone number. After a via of two fields
            // that number stands just where a third field could.
            if (pick(4) == 0) {
                out += std::to_string(pick(99));
                end();
            }
            break;
        case 3:
            out += pick(2) ? "CT" : "FT";
            end();
            out += number() + " " + number() + " " + number();
            // The two draws are independent, so a track gets 7, 6, 4 or 3 numbers.
            out += pick(4) ? " 5 6 7" : "";
            out += pick(2) ? " 1" : "";
            end();
            break;
        case 4:
            // No ENDCOMP is written with the component; one follows only if case 5 happens to draw
            // it later.
            out += "COMP";
            end();
            out += pick(400) == 0 ? "CP" : "U1";
            end();
            out += number();
            end();
            end();
            out += number() + " " + number() + " 60 0 12 " + layers[pick(6)];
            end();
            // Half of the components stop after their first line of six numbers; the others get a
            // second such line and one of five numbers.
            if (pick(2)) {
                out += " 1 2 60 0 12 7\r\n" + number() + " " + number() + " 2 2 2";
                end();
            }
            break;
        case 5:
            // ENDCOMP is drawn twice as often as CA. The numbers below are drawn for either, so
            // they fill an arc after CA and stand loose after ENDCOMP; when they are left out, CA
            // has no fields.
            out += pick(3) ? "ENDCOMP" : "CA";
            end();
            if (pick(2)) {
                out += number() + " " + number() + " 34 15 8 7";
                end();
            }
            break;
        case 6:
            out += "FS";
            end();
            out += number() + " 5 48 16 8 6";
            end();
            // About one string in six is a quoted text with a line end inside it. The others take
            // a name, and among those CP comes up about once in 480, 1/40 times 1/12.
            out += pick(6) == 0 ? "\"two\r\nlines\"" : names[pick(pick(40) == 0 ? 12 : 11)];
            end();
            break;
        case 7:
            out += "NETDEF\r\nN" + std::to_string(pick(9)) + "\r\n1\r\n(\r\nU1-1\r\n";
            // In about one net in 300 the keyword CV stands where the second member would be.
            out += pick(300) == 0 ? "CV\r\n" : "R2-2\r\n";
            out += ")\r\n{\r\n" + number() + " " + number() + " 1\r\n}";
            end();
            break;
        case 8:
            out += pick(2) ? "ZZ\r\n1 2 3" : "44 55";
            end();
            break;
        default:
            out += "CP\r\n" + number() + " " + number() + " 75 75 1 28 1 13\r\nP";
            end();
            break;
        }
    }
    out += "ENDPCB\r\n";
    return out;
}

} // namespace vesk::testing

namespace vesk::testing {

// A board of about bytes bytes, as real boards are written (so that it is
// read in parts), whose components are cut by the parts' edges, with now
// and then a record the model keeps as a finding, a component left open and
// a stray ENDCOMP.
inline std::string largeBoard(std::size_t bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    // Lies between 100 and 20099, so it has no sign of its own; the FS record below gets its
    // negative number from a minus put before y.
    const auto coordinate = [&] {
        return std::to_string(100 + pick(20000));
    };
    std::string out = "PCB FILE 4\r\n";
    int component = 0;
    // The size is tested only before each round, so the board is at least bytes long and may pass
    // that by one round and the closing line. The header takes 12 bytes, so a request for 12 or
    // fewer gives just the header and ENDPCB.
    while (out.size() < bytes) {
        const std::string x = coordinate();
        const std::string y = coordinate();
        out += "COMP\r\nU" + std::to_string(++component) + "\r\nDIP\r\n" +
               (pick(4) == 0 ? "" : "NE555") + "\r\n " + x + " " + y + " 60 1 12 7\r\n " + x + " " +
               y + " 60 1 12 7\r\n" + x + " " + y + " 1 2 2\r\n";
        // Counts down to and including zero, so a component has 1 to 30 pads; a draw of 2 writes
        // pads named 2, 1 and 0.
        for (int p = pick(30); p >= 0; --p) {
            out += "CP\r\n" + coordinate() + " " + coordinate() + " 75 75 1 28 1 " +
                   (pick(3) ? "13" : "6") + "\r\n" + std::to_string(p) + "\r\n";
            if (pick(5) == 0)
                out += "CT\r\n" + x + " " + y + " " + coordinate() + " " + coordinate() + " 8 6" +
                       (pick(2) ? " 1" : "") + "\r\n";
            if (pick(40) == 0)
                out += "CV\r\n" + coordinate() + " " + coordinate() + "\r\n";
        }
        out += "CA\r\n" + x + " " + y + " 100 15 8 7\r\n";
        if (pick(50) == 0)
            out += "CT\r\n1 2 3\r\n"; // cut short
        if (pick(60) != 0)
            out += "ENDCOMP\r\n";
        // After a component that was closed above, this ENDCOMP is a stray one; after one left
        // open, it is the late end of that component.
        if (pick(70) == 0)
            out += "ENDCOMP\r\nQQ\r\n5 6\r\n";
        if (pick(8) == 0)
            out += "FV\r\n" + coordinate() + " " + coordinate() + " 40 20\r\nFS\r\n" + x + " -" +
                   y + " 60 16 0 8\r\nnet\r\n";
        if (pick(100) == 0)
            out += "NETDEF\r\nGND\r\n1\r\n(\r\nU1-1\r\nU2-3\r\n)\r\n{\r\n1 2 3\r\n}\r\n";
    }
    out += "ENDPCB\r\n";
    return out;
}

} // namespace vesk::testing
