/*
 * Runs the real polling loop for a fixed time and measures the spacing of the polls as the
 * emulator recorded them. BtnStartPollClick does not return until PollActive is cleared, so a
 * timer started beforehand has to end it. That timer can fire because the loop handles window
 * messages during its pauses.
 */
#include "bench/poll_loop_bench.h"

#include "bench/bench_figures.h"
#include "core/Frame.h"
#include "core/MainUnit.h"
#include "tests/emulator/Emulator.h"

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr auto PollingTime = std::chrono::seconds(30);
// The loop pauses for ten sleeps of 10 ms per cycle, so a shorter period would mean a lost pause.
constexpr double PeriodFloorMs = 100.0;
constexpr double PeriodTargetMs = 110.0;

const emu::Bytes PollFrame = {0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};

void PrintPeriod(const char* what, double value) {
    const bool pass = value >= PeriodFloorMs && value <= PeriodTargetMs;
    std::printf("%-44s %9.3f ms  target %.0f to %.0f ms  %s\n", what, value, PeriodFloorMs,
                PeriodTargetMs, Verdict(pass));
}

} // namespace

void BenchPollingLoop(emu::Emulator& emulator) {
    emulator.ClearFrames();
    // Checked on a short period: a long single-shot timer may fire early by design.
    const auto end = Clock::now() + PollingTime;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (Clock::now() >= end)
            MainForm->BtnStopPollClick(MainForm->BtnStopPoll);
    });
    stopper.start(50);
    CpuFigure f = MeasureCpu([] { MainForm->BtnStartPollClick(MainForm->BtnStartPoll); });

    // The period as the validator sees it: from one poll's arrival to the next one's.
    std::vector<double> periods;
    Clock::time_point last{};
    for (const emu::Received& r : emulator.Frames()) {
        // The loop also sends a reset and acknowledgements; counting those frames would split the
        // periods.
        if (r.frame != PollFrame)
            continue;
        // The first poll has no predecessor and only sets the starting point.
        if (last != Clock::time_point{})
            periods.push_back(Ms(r.at - last));
        last = r.at;
    }
    std::printf("Polling loop: %.0f ms wall, %zu polls\n", f.wallMs, periods.size() + 1);
    PrintPeriod("  cycle period, median", Percentile(periods, 50));
    PrintPeriod("  cycle period, p99", Percentile(periods, 99));
    std::printf("  whole process %.2f %%\n", f.processPercent);
    PrintLimit("  console thread CPU, % of one core", f.threadPercent, "%", CpuTargetPercent);
}
