// Timing and CPU figures of the console against the emulator on a pseudo-terminal. Run by
// hand; every figure is printed with its target, and the exit code does not depend on them.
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

using Clock = std::chrono::steady_clock;

constexpr int Exchanges = 2000;
constexpr int WarmUp = 50;
constexpr int PollTimeout = 30; // units of 10 ms, as the console's own polls use
constexpr double BeyondLineTargetMs = 1.0;
constexpr double CpuTargetPercent = 2.0;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest-rank percentile; sorts its copy.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * values.size() + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

// The emulator's service thread shares the process, so only this thread's time is the
// console's.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

const char* Verdict(bool pass) {
    return pass ? "PASS" : "MISS";
}

void PrintLimit(const char* what, double value, const char* unit, double target) {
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

void BenchPollingLoop() {
    std::array<std::uint8_t, 256> buffer{};
    int polls = 0;
    int failures = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    CpuFigure f = MeasureCpu([&] {
        while (Clock::now() < end) {
            if (MainForm->SendCommand(cmdPoll, buffer, PollTimeout) != 0)
                ++failures;
            ++polls;
            // The polling loop's pause between polls.
            for (int i = 0; i < 10; ++i) {
                platform::Sleep(10);
                platform::ProcessMessages();
            }
        }
    });
    std::printf("Polling loop: %.0f ms wall, %d polls (%d failed), whole process %.2f %%\n",
                f.wallMs, polls, failures, f.processPercent);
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
    BenchPollingLoop();
    BenchDownload(emulator, fullDownload);

    delete MainForm;
    MainForm = nullptr;
    return 0;
}
