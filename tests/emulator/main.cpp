// A stand-alone validator on a pseudo-terminal for trying the console by hand: prints the
// device path and serves until SIGINT or SIGTERM.
#include "tests/emulator/Emulator.h"
#include "tests/emulator/StatisticsData.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

namespace {

constexpr std::uint8_t kPowerUp = 0x10;
constexpr std::uint8_t kInitialize = 0x13;
constexpr std::uint8_t kIdling = 0x14;
constexpr std::uint8_t kUnitDisabled = 0x19;
constexpr std::uint8_t kReset = 0x30;
constexpr std::uint8_t kPoll = 0x33;
constexpr std::uint8_t kEnableBillTypes = 0x34;
// Polls answered with Initialize after a reset.
constexpr int kInitializePolls = 3;

// Power Up, then Initialize after a reset, Unit Disabled until bill types are enabled.
class Lifecycle {
  public:
    void OnRequest(emu::Emulator& emulator, const emu::Bytes& frame) {
        emulator_ = &emulator;
        switch (frame[3]) {
        case kReset:
            initializePolls_ = kInitializePolls;
            Set(kInitialize);
            break;
        case kPoll:
            if (state_ == kInitialize && initializePolls_-- <= 0)
                Set(kUnitDisabled);
            break;
        case kEnableBillTypes:
            if ((state_ == kUnitDisabled || state_ == kIdling) && frame.size() >= 12) {
                bool any = frame[4] != 0 || frame[5] != 0 || frame[6] != 0;
                Set(any ? kIdling : kUnitDisabled);
            }
            break;
        default:
            break;
        }
    }

  private:
    void Set(std::uint8_t state) {
        state_ = state;
        emulator_->SetPollStatus(state);
    }

    emu::Emulator* emulator_ = nullptr;
    std::uint8_t state_ = kPowerUp;
    int initializePolls_ = 0;
};

} // namespace

int main() {
    // Blocked before the service thread starts, so that only sigwait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        // Declared first so that it outlives the service thread that calls it.
        Lifecycle lifecycle;
        emu::Emulator emulator;
        emulator.SetPollStatus(kPowerUp);
        emulator.SetReply(0x60, emu::Reply::Frame(emu::StatisticsRecord()));
        emulator.OnRequest([&](const emu::Bytes& frame) { lifecycle.OnRequest(emulator, frame); });
        std::printf("%s\n", emulator.Path().c_str());
        std::fflush(stdout);

        int signal = 0;
        sigwait(&signals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "valix-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
