/*
 * Keeps one process-wide callback in a local static and calls it synchronously, on the thread that
 * makes the request.
 */
#include "platform/ModemControlLog.h"

#include <utility>

namespace platform {

namespace {
RtsRecorder& Recorder() {
    static RtsRecorder recorder;
    return recorder;
}
} // namespace

void SetRtsRecorder(RtsRecorder recorder) {
    Recorder() = std::move(recorder);
}

void RecordRts(const std::string& device, bool on) {
    if (Recorder())
        Recorder()(RtsRequest{device, on, std::chrono::steady_clock::now()});
}

} // namespace platform
