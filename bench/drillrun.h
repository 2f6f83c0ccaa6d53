#pragma once

#include <string>
#include <vector>

namespace vesk::bench {

// One run of a program, its output thrown away.
struct ProcessRun {
    double seconds = -1; // -1 when the run failed
    double peakMiB = 0;  // the program's own peak, not the bench's
};

ProcessRun runProgram(const std::string &program, std::vector<std::string> args);

double median(std::vector<double> values);
double medianSeconds(const std::vector<ProcessRun> &runs);
double peakMiB(const std::vector<ProcessRun> &runs);
bool anyFailed(const std::vector<ProcessRun> &runs);

// A bench's command line, [--pairs N] [POINTS...]: 1,000,000 points when
// none are named.
struct BenchArguments {
    int pairs = 3;
    std::vector<unsigned long long> sizes;
};
BenchArguments benchArguments(int argc, char **argv, int pairs);

// A folder of the bench's own for its board, removed when it goes.
class BenchFolder {
public:
    explicit BenchFolder(const std::string &bench);
    ~BenchFolder();
    BenchFolder(const BenchFolder &) = delete;
    BenchFolder &operator=(const BenchFolder &) = delete;
    const std::string &board() const { return m_board; }

private:
    std::string m_dir;
    std::string m_board;
};

} // namespace vesk::bench
