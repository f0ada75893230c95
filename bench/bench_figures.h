// Figures shared by the benchmarks: percentiles, CPU time against wall time, and the line
// that prints a figure beside its target.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr double CpuTargetPercent = 2.0;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest-rank percentile; sorts its copy.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * values.size() + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

// The emulator's service thread shares the process, so only this thread's time is the
// console's.
inline double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline const char* Verdict(bool pass) {
    return pass ? "PASS" : "MISS";
}

inline void PrintLimit(const char* what, double value, const char* unit, double target) {
    std::printf("%-44s %9.3f %-2s  target < %.1f %-2s  %s\n", what, value, unit, target, unit,
                Verdict(value < target));
}

struct CpuFigure {
    double threadPercent = 0;
    double processPercent = 0;
    double wallMs = 0;
};

// Runs `work` on this thread and relates the CPU it used to the wall time it took.
template <class Work> CpuFigure MeasureCpu(Work work) {
    double thread0 = ThreadCpuMs();
    double process0 = ProcessCpuMs();
    auto wall0 = Clock::now();
    work();
    CpuFigure f;
    f.wallMs = Ms(Clock::now() - wall0);
    f.threadPercent = (ThreadCpuMs() - thread0) / f.wallMs * 100.0;
    f.processPercent = (ProcessCpuMs() - process0) / f.wallMs * 100.0;
    return f;
}

} // namespace bench
