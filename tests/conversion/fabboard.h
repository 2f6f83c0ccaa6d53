#pragma once

#include <string_view>

namespace vesk::testing {

// A small board with three hole sizes, a via without a size, a via on a pad,
// a via whose hole fills its copper, a mounting hole, a negative and a
// fractional coordinate, and an SMD pad that has a hole size.
inline constexpr std::string_view FabBoard = "PCB FILE 4\r\n"
                                             "COMP\r\nU1\r\nDIP8\r\nNE555\r\n"
                                             " 1100 1900 60 17 24 8\r\n 1100 1950 60 17 24 8\r\n"
                                             "1150 1825 2 2 2\r\n"
                                             "CP\r\n1150 1825 62 62 1 28 1 13\r\n1\r\n"
                                             "CP\r\n1250 1825 62 62 1 28 1 13\r\n2\r\n"
                                             "CP\r\n-5 12.5 62 50 1 28 1 13\r\nGND\r\n"
                                             "CP\r\n1550 0 125 125 1 125 1 13\r\nM1\r\n"
                                             "CP\r\n2000 2000 50 45 2 20 1 6\r\n3\r\n"
                                             "CV\r\n1250 1825 40 20\r\n"
                                             "CV\r\n900 -500\r\n"
                                             "CV\r\n300 400 20 20\r\n"
                                             "CT\r\n1150 1825 2100 -600 24 6 1\r\n"
                                             "ENDPCB\r\n";

} // namespace vesk::testing
