/*
 * Builds the download frames and does the block arithmetic, without touching the port. Short
 * requests carry their size in the Length byte; write-block frames can exceed 255 bytes and use a
 * 16-bit length instead. The block count is limited to the image, which keeps the block addresses
 * inside it.
 */
#include "download/DownloadProtocol.h"

#include "core/Frame.h"
#include "core/WorkCom.h"
#include "download/HexReading.h"

#include <algorithm>

namespace {
constexpr std::uint32_t PageSize = 256;
constexpr std::uint8_t SubCommandLength = 7;

// The length includes the two checksum bytes, so it must be at least 2 and fit the frame.
void PutCrc16(std::span<std::uint8_t> frame, std::size_t length) {
    const std::uint16_t crc = TComPort::CalcCrc16(frame, static_cast<std::int32_t>(length));
    frame[length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length - 1] = static_cast<std::uint8_t>(crc >> 8);
}
} // namespace

void BuildSubCommandFrame(std::span<std::uint8_t> frame, std::uint8_t subCommand) {
    frame[frame::SyncPos] = frame::Sync;
    frame[frame::AddressPos] = frame::Address;
    frame[frame::LengthPos] = SubCommandLength;
    frame[frame::CommandPos] = cmdDownload;
    frame[4] = subCommand;
    PutCrc16(frame, SubCommandLength);
}

std::uint32_t BlockSizeFromReply(std::uint8_t byte) {
    // The mask keeps the shift below 32, and the result is at least 1, so it can be divided by.
    return std::uint32_t{1} << (byte & 0x1F);
}

std::uint32_t BlockCountFor(std::optional<std::uint32_t> highestByte, std::uint32_t blockSize) {
    if (!highestByte)
        return 0;
    // highestByte is an index, hence the full PageSize added: index 255 gives 1 page, 256 gives 2.
    // Index 4660 gives 19 pages, or 4864 bytes, and so 10 blocks of 512.
    const std::uint64_t pages = (std::uint64_t{*highestByte} + PageSize) / PageSize;
    const std::uint64_t blocks = (pages * PageSize + blockSize - 1) / blockSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, HexImageSize / blockSize));
}

bool BuildWriteBlockFrame(std::span<std::uint8_t> frame, std::span<const std::uint8_t> image,
                          std::uint32_t number, std::uint32_t blockSize) {
    const std::uint32_t address = number * blockSize;
    const std::size_t length = blockSize + WriteBlockOverhead;
    frame[frame::SyncPos] = frame::Sync;
    frame[frame::AddressPos] = frame::Address;
    // Zero tells WriteFrame to take the count from bytes 5 and 6.
    frame[frame::LengthPos] = 0;
    frame[frame::CommandPos] = cmdDownload;
    frame[4] = dlWriteBlock;
    frame[5] = static_cast<std::uint8_t>(length >> 8);
    frame[6] = static_cast<std::uint8_t>(length & 0xFF);
    // The address goes low byte first, unlike the length: block 3 of 512 bytes starts at 0x000600,
    // sent as 00 06 00.
    frame[7] = static_cast<std::uint8_t>(address & 0xFF);
    frame[8] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
    frame[9] = static_cast<std::uint8_t>((address >> 16) & 0xFF);
    const auto data = image.subspan(address, blockSize);
    std::copy(data.begin(), data.end(), frame.begin() + WriteBlockHeader);
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return false;
    PutCrc16(frame, length);
    return true;
}
