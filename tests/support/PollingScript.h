// Drives the polling loop against the emulator: one scripted status per poll, actions on the
// emulator's side and on the window's side, and the frames on the wire by name.
#pragma once

#include "tests/support/ConsoleFixture.h"

#include <QMetaObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs `action` on the window's thread at its next processing of messages; callable from
// any thread.
template <class Action> void PostToWindow(QObject* window, Action action) {
    QMetaObject::invokeMethod(window, std::move(action), Qt::QueuedConnection);
}

// One poll of a script.
struct PollStep {
    std::uint8_t status;
    std::optional<std::uint8_t> second = std::nullopt;
    // On the emulator's thread when this poll arrives, before it is answered: one-shot
    // replies for this cycle go here.
    std::function<void(emu::Emulator&)> device = nullptr;
    // On the window's thread during this poll's cycle (its reply wait or its pause), so it
    // takes effect from the next cycle on.
    std::function<void(TMainForm&)> window = nullptr;
};

// The frames that the loop sends, by name; any other frame shows as its bytes in hex.
std::string FrameName(const emu::Bytes& frame);
std::vector<std::string> FrameNames(const std::vector<emu::Bytes>& frames);

extern const emu::Bytes PollFrame;

// The bill table the validator answers in these tests: type 0 "1-USD", 2 "50-ABC" and
// 23 "100-EUR"; every other entry is empty.
emu::Bytes LoopBillTable();

class PollingFixture : public ConsoleFixture {
  protected:
    void SetUp() override;

    // Presses "Start Poll" and answers its polls with the steps, in order; "Stop Poll" is
    // pressed during the last step's cycle. Returns when the loop has ended.
    void RunPolls(std::vector<PollStep> steps);

    // The log with the identification and bill table lines folded into "<identification>"
    // and "<bill>", so that a run's log reads as its statuses and reactions.
    std::vector<std::string> LogShape() const;
};
