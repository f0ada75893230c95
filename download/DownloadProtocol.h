// The download sub-protocol of command 0x50: its frames, block size and block count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

constexpr std::uint8_t dlCheckMode = 0x00;
constexpr std::uint8_t dlGetBlockSize = 0x01;
constexpr std::uint8_t dlWriteBlock = 0x02;
constexpr std::uint8_t dlFinish = 0x03;
// The first data byte of a reply that accepts a block or the finish.
constexpr std::uint8_t dlReplyOk = 0xE0;

// Results of a download.
constexpr std::uint8_t dlDone = 0;
constexpr std::uint8_t dlExchangeError = 1;
constexpr std::uint8_t dlHexError = 2;

// One buffer holds every request and reply of a download.
constexpr std::size_t DownloadBufferSize = 600;
// The largest block whose frame fits the buffer.
constexpr std::uint32_t MaxBlockSize = 512;
// A write-block frame: ten bytes of header (with the 24-bit BlockAddress), data, Crc16.
constexpr std::size_t WriteBlockHeader = 10;
constexpr std::size_t WriteBlockOverhead = WriteBlockHeader + 2;

// The seven-byte frame of a sub-command: 02 03 07 50, the sub-command, Crc16.
void BuildSubCommandFrame(std::span<std::uint8_t> frame, std::uint8_t subCommand);

// BlockSize from the first data byte of the block-size reply: 2 to the power of its low
// five bits.
std::uint32_t BlockSizeFromReply(std::uint8_t byte);

// Blocks enough to carry every stored byte: whole pages of 256 bytes up to the highest
// stored byte, rounded up to whole blocks, never past the image. None when nothing was stored.
std::uint32_t BlockCountFor(std::optional<std::uint32_t> highestByte, std::uint32_t blockSize);

// Builds the write-block frame of block `number` from the image (blockSize at most
// MaxBlockSize, the block within the image). False, and no Crc16 put in, when every data
// byte is 0xFF: such a block is not sent.
bool BuildWriteBlockFrame(std::span<std::uint8_t> frame, std::span<const std::uint8_t> image,
                          std::uint32_t number, std::uint32_t blockSize);
