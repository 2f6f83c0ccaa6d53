#pragma once

// Boards of the project's own for the fab package's tests.

#include <string>

namespace vesk::testing {

inline std::string fabPad(int x, int y, int size, int hole, int layer, const std::string &name,
                          int shape = 1) {
    return "CP\r\n" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(size) +
           " " + std::to_string(size) + " " + std::to_string(shape) + " " + std::to_string(hole) +
           " 1 " + std::to_string(layer) + "\r\n" + name + "\r\n";
}

inline std::string fabComponent(const std::string &designator, const std::string &pads) {
    return "COMP\r\n" + designator + "\r\nPATTERN\r\n\r\n 0 0 60 0 8 7\r\n 0 0 60 0 8 7\r\n" +
           "0 0 1 2 2\r\n" + pads + "ENDCOMP\r\n";
}

inline std::string fabTrack(int x1, int y1, int x2, int y2, int width, int layer) {
    return "FT\r\n" + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
           " " + std::to_string(y2) + " " + std::to_string(width) + " " + std::to_string(layer) +
           "\r\n";
}

inline std::string fabRectangle(int x1, int y1, int x2, int y2, int layer = 11) {
    return fabTrack(x1, y1, x2, y1, 8, layer) + fabTrack(x2, y1, x2, y2, 8, layer) +
           fabTrack(x2, y2, x1, y2, 8, layer) + fabTrack(x1, y2, x1, y1, 8, layer);
}

// Three nets of two pins each, from the copper: R1-1 and R2-1 (a bottom
// track), R1-2 and U1-1 (a top track to a surface pad), R2-2 and U1-2
// (top, a via, bottom); a top track that crosses a bottom one and joins
// nothing; a mounting hole no larger than its copper. With the extras: R3
// apart from everything and a top track from R1-2 to R2-2 (a short).
inline std::string netBoard(bool extras, const std::string &netdef = "") {
    std::string b = "PCB FILE 4\r\n";
    b += fabComponent("R1",
                      fabPad(1000, 1000, 60, 30, 13, "1") + fabPad(1200, 1000, 60, 30, 13, "2"));
    b += fabComponent("R2",
                      fabPad(1000, 1500, 60, 30, 13, "1") + fabPad(1200, 1500, 60, 30, 13, "2"));
    b += fabComponent("U1",
                      fabPad(1600, 1000, 40, 0, 1, "1", 2) + fabPad(1600, 1500, 40, 0, 6, "2", 2));
    if (extras)
        b += fabComponent("R3", fabPad(2500, 1000, 60, 30, 13, "1"));
    b += "FP\r\n2000 2000 118 118 1 118 1 13\r\nM\r\n";
    b += "FV\r\n1400 1500 40 20\r\n";
    b += fabTrack(1000, 1000, 1000, 1500, 10, 6);
    b += fabTrack(1200, 1000, 1600, 1000, 10, 1);
    b += fabTrack(1200, 1500, 1400, 1500, 10, 1);
    b += fabTrack(1400, 1500, 1600, 1500, 10, 6);
    b += fabTrack(900, 1250, 1100, 1250, 10, 1);
    b += fabRectangle(800, 800, 2700, 2200);
    if (extras)
        b += fabTrack(1200, 1000, 1200, 1500, 10, 1);
    b += netdef;
    b += "ENDPCB\r\n";
    return b;
}

inline std::string netdefBlock(const std::string &name, const std::string &members) {
    return "NETDEF\r\n" + name + "\r\n1\r\n(\r\n" + members + ")\r\n{\r\n}\r\n";
}

} // namespace vesk::testing
