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

} // namespace vesk::bench
