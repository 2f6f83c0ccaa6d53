// Writes a synthetic board: vesk-genboard POINTS SEED OUTPUT
#include "boardgenerator.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "usage: vesk-genboard POINTS SEED OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[3], std::ios::binary);
    vesk::bench::generateBoard(out, std::strtoull(argv[1], nullptr, 10),
                               std::strtoull(argv[2], nullptr, 10));
    // Closing first flushes the buffered end of the board, so a write that fails only then still
    // shows in the test below, as does a file that never opened.
    out.close();
    if (!out) {
        std::cerr << "vesk-genboard: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
