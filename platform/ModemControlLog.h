// A seam for tests: the RTS state that the serial layer is asked to set, per device, with the
// time of each request. A pseudo-terminal has no modem-control lines, so this is the only way
// to see the bus-reset pulse without a real port. Nothing is recorded unless a recorder is set.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

struct RtsRequest {
    std::string device; // the device path that the port was opened on
    bool on = false;
    std::chrono::steady_clock::time_point at;
};

using RtsRecorder = std::function<void(const RtsRequest&)>;

// An empty recorder stops the recording. Called on the thread that applies the port state.
void SetRtsRecorder(RtsRecorder recorder);

// Used by the serial layer each time it applies an RTS state.
void RecordRts(const std::string& device, bool on);

} // namespace platform
