// The download's own exchanges: straight through the port class, never dumped, no failure
// texts, LastState left alone.
#pragma once

#include "core/WorkCom.h"

#include <cstdint>
#include <span>

// Writes the frame and reads the reply into the same buffer (limit in units of 10 ms):
// ReadFrame's result, the reply's length or a negative failure code.
int DownloadExchange(TComPort& port, HANDLE handle, std::span<std::uint8_t> frame, int limit);

// The good reply in the buffer begins with Sync.
bool ReplyHasSync(std::span<const std::uint8_t> frame);
// The good reply in the buffer begins with Sync and its first data byte is dlReplyOk.
bool ReplyAccepts(std::span<const std::uint8_t> frame);
