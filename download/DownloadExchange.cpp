/*
 * Sends a frame and receives the reply in the same buffer, so a request must be rebuilt before it
 * is repeated. The two reply tests are meaningful only after a result above 0.
 */
#include "download/DownloadExchange.h"

#include "core/Frame.h"
#include "core/ReplyFrame.h"
#include "download/DownloadProtocol.h"

int DownloadExchange(TComPort& port, HANDLE handle, std::span<std::uint8_t> frame, int limit) {
    port.WriteFrame(frame, handle);
    return port.ReadFrame(frame, limit, handle, cmdDownload);
}

bool ReplyHasSync(std::span<const std::uint8_t> frame) {
    return frame[frame::SyncPos] == frame::Sync;
}

bool ReplyAccepts(std::span<const std::uint8_t> frame) {
    // A reply without a data byte carries no acceptance.
    return ReplyHasSync(frame) && ReplyDataByte(frame, 0) == dlReplyOk;
}
