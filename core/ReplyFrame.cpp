#include "core/ReplyFrame.h"

#include "core/Frame.h"

#include <algorithm>

std::size_t ReplyTotalLength(std::span<const std::uint8_t> frame) {
    if (frame.size() <= frame::LengthPos)
        return 0;
    if (frame[frame::LengthPos] != 0)
        return frame[frame::LengthPos];
    if (frame.size() < 5)
        return 0;
    return (std::size_t{frame[3]} << 8) | frame[4];
}

void ClearBeyondReply(std::span<std::uint8_t> frame, std::size_t readEnd) {
    readEnd = std::min(readEnd, frame.size());
    const std::size_t total = ReplyTotalLength(frame);
    // The reply's data ends where its two CRC bytes begin.
    std::size_t dataEnd = total >= 2 ? total - 2 : 0;
    dataEnd = std::max<std::size_t>(dataEnd, frame::ReplyDataPos);
    if (dataEnd < readEnd)
        std::fill(frame.begin() + dataEnd, frame.begin() + readEnd, std::uint8_t{0});
}

std::optional<std::uint8_t> ReplyDataByte(std::span<const std::uint8_t> frame, std::size_t index) {
    const std::size_t total = ReplyTotalLength(frame);
    if (total == 0)
        return std::nullopt;
    // Behind the data stand the two CRC bytes.
    // An extended reply's data follows its two length bytes.
    const std::size_t start =
        frame[frame::LengthPos] == 0 ? frame::ReplyDataPos + 2 : frame::ReplyDataPos;
    const std::size_t at = start + index;
    if (total < 2 || at >= total - 2 || at >= frame.size())
        return std::nullopt;
    return frame[at];
}
