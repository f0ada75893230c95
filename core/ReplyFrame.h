// Helpers for handlers that read fixed fields of a reply in their frame buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The total length of the reply in the buffer: byte 2, or bytes 3-4 big-endian when byte 2
// is 0.
std::size_t ReplyTotalLength(std::span<const std::uint8_t> frame);
// Zeroes the buffer from the reply's CRC up to readEnd, so that a short good reply leaves
// no CRC or earlier bytes where a handler reads fixed fields.
void ClearBeyondReply(std::span<std::uint8_t> frame, std::size_t readEnd);
// Data byte `index` of the reply in the buffer (0 is the first byte behind the length), or nothing
// when the reply is too short to carry it.
std::optional<std::uint8_t> ReplyDataByte(std::span<const std::uint8_t> frame, std::size_t index);
