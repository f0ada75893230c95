// Timing and CPU figures of the console against the emulator on a pseudo-terminal. Run by
// hand; every figure is printed with its target, and the exit code does not depend on them.
#include "bench/bench_figures.h"
#include "bench/poll_loop_bench.h"
#include "bench/download_bench.h"
#include "core/Frame.h"
#include "core/MainUnit.h"
#include "platform/Application.h"
#include "tests/emulator/Emulator.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using namespace bench;

constexpr int Exchanges = 2000;
constexpr int WarmUp = 50;
constexpr int PollTimeout = 30; // units of 10 ms, as the console's own polls use
constexpr double BeyondLineTargetMs = 1.0;

void BenchExchange(emu::Emulator& emulator) {
    std::array<std::uint8_t, 256> buffer{};
    for (int i = 0; i < WarmUp; ++i)
        MainForm->SendCommand(cmdPoll, buffer, PollTimeout);
    emulator.ClearFrames();

    std::vector<Clock::time_point> starts;
    std::vector<Clock::time_point> ends;
    std::vector<double> cpu;
    cpu.reserve(Exchanges);
    starts.reserve(Exchanges);
    ends.reserve(Exchanges);
    int failures = 0;
    for (int i = 0; i < Exchanges; ++i) {
        double cpu0 = ThreadCpuMs();
        starts.push_back(Clock::now());
        int result = MainForm->SendCommand(cmdPoll, buffer, PollTimeout);
        ends.push_back(Clock::now());
        cpu.push_back(ThreadCpuMs() - cpu0);
        if (result != 0)
            ++failures;
    }

    // Both threads stamp on the same steady clock, so the exchange splits into the way
    // out, the emulator's reply, and the way back.
    std::vector<emu::Received> frames = emulator.Frames();
    std::vector<double> wall, line, beyond, out, back;
    for (std::size_t i = 0; i < frames.size() && i < starts.size(); ++i) {
        wall.push_back(Ms(ends[i] - starts[i]));
        line.push_back(Ms(frames[i].answeredAt - frames[i].at));
        beyond.push_back(wall.back() - line.back());
        out.push_back(Ms(frames[i].at - starts[i]));
        back.push_back(Ms(ends[i] - frames[i].answeredAt));
    }

    std::printf("Poll exchange, %d exchanges (%d failed, %zu recorded by the emulator)\n",
                Exchanges, failures, frames.size());
    std::printf("  %-42s median %7.3f ms  p99 %7.3f ms\n", "console wall time",
                Percentile(wall, 50), Percentile(wall, 99));
    std::printf("  %-42s median %7.3f ms  p99 %7.3f ms\n", "emulator reply time",
                Percentile(line, 50), Percentile(line, 99));
    std::printf("  %-42s median %7.3f ms  p99 %7.3f ms\n", "start to request at the emulator",
                Percentile(out, 50), Percentile(out, 99));
    std::printf("  %-42s median %7.3f ms  p99 %7.3f ms\n", "answer written to SendCommand return",
                Percentile(back, 50), Percentile(back, 99));
    // A wall tail far above the CPU tail is time spent waiting on the line, not working.
    std::printf("  %-42s median %7.3f ms  p99 %7.3f ms\n", "console thread CPU per exchange",
                Percentile(cpu, 50), Percentile(cpu, 99));
    // The exchanges that miss the target, and how much of their time was spent working.
    int slow = 0;
    double slowCpu = 0;
    double worst = 0;
    for (std::size_t i = 0; i < beyond.size(); ++i) {
        worst = std::max(worst, beyond[i]);
        if (beyond[i] >= BeyondLineTargetMs) {
            ++slow;
            slowCpu = std::max(slowCpu, cpu[i]);
        }
    }
    std::printf("  %-42s %d of %zu, worst %.3f ms, their CPU at most %.3f ms\n",
                "exchanges 1 ms or more beyond the line", slow, beyond.size(), worst, slowCpu);
    PrintLimit("  console beyond the line, median", Percentile(beyond, 50), "ms",
               BeyondLineTargetMs);
    PrintLimit("  console beyond the line, p99", Percentile(beyond, 99), "ms", BeyondLineTargetMs);
}

void BenchDelay() {
    CpuFigure f = MeasureCpu([] { MainForm->Delay(2000); });
    std::printf("Delay(2000): %.0f ms wall, whole process %.2f %%\n", f.wallMs, f.processPercent);
    PrintLimit("  console thread CPU, % of one core", f.threadPercent, "%", CpuTargetPercent);
}

// A silent line: the reply wait runs to its limit reading nothing.
void BenchSilentWait(emu::Emulator& emulator) {
    std::array<std::uint8_t, 16> buffer{};
    emulator.SetSilent(true);
    CpuFigure f = MeasureCpu(
        [&] { MainForm->ComPort->ReadFrame(buffer, 200, MainForm->PortHandle, cmdPoll); });
    emulator.SetSilent(false);
    std::printf("Reply wait on a silent line, limit 2 s: %.0f ms wall, whole process %.2f %%\n",
                f.wallMs, f.processPercent);
    PrintLimit("  console thread CPU, % of one core", f.threadPercent, "%", CpuTargetPercent);
}

} // namespace

int main(int argc, char** argv) {
    // The whole 128 KB download takes about two minutes; by default a 16 KB one runs.
    bool fullDownload = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--full-download") == 0)
            fullDownload = true;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    emu::Emulator emulator;
    ::setenv("VALIX_COM1", emulator.Path().c_str(), 1);

    // Without FormCreate: its start-up search is not part of what is measured.
    MainForm = new TMainForm;
    MainForm->PortHandle = MainForm->ComPort->OpenPort('1', 9600);
    if (MainForm->PortHandle == nullptr) {
        std::fprintf(stderr, "cannot open the emulator's port %s\n", emulator.Path().c_str());
        delete MainForm;
        return 1;
    }
    // The idle status the emulator answers: a good poll then adds nothing to the log.
    MainForm->LastState = 0x14;

    BenchExchange(emulator);
    BenchDelay();
    BenchSilentWait(emulator);
    BenchPollingLoop(emulator);
    BenchDownload(emulator, fullDownload);

    delete MainForm;
    MainForm = nullptr;
    return 0;
}
