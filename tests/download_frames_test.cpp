// The download's frames, block size and block count, without a port.
#include "download/DownloadProtocol.h"
#include "download/HexReading.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the first n bytes out, so that frames in a fixed-size buffer compare with, and print
// like, the short expected ones; n must not exceed the buffer.
Bytes Head(const std::array<std::uint8_t, DownloadBufferSize>& frame, std::size_t n) {
    return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(DownloadFrames, SubCommandFramesMatchTheWorkedOnes) {
    const struct {
        std::uint8_t sub;
        Bytes frame;
    } cases[] = {
        {dlCheckMode, {0x02, 0x03, 0x07, 0x50, 0x00, 0xB7, 0x6C}},
        {dlGetBlockSize, {0x02, 0x03, 0x07, 0x50, 0x01, 0x3E, 0x7D}},
        {dlFinish, {0x02, 0x03, 0x07, 0x50, 0x03, 0x2C, 0x5E}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, DownloadBufferSize> frame;
        // A pattern that shows a write behind the seventh byte.
        frame.fill(0xAA);
        BuildSubCommandFrame(frame, c.sub);
        EXPECT_EQ(Head(frame, 7), c.frame) << int(c.sub);
        EXPECT_EQ(frame[7], 0xAA) << "nothing behind the frame is touched";
    }
}

TEST(DownloadFrames, WriteBlockFramesMatchTheWorkedOnes) {
    // Worked for the last case: block 0x81 of 512 bytes starts at 0x10200, sent low byte first as
    // 00 02 01. The extended length, high byte first, counts header, data and CRC: 10 + 512 + 2 =
    // 524 = 0x020C.
    const struct {
        std::uint32_t blockSize;
        std::uint32_t number;
        Bytes head;
        std::uint8_t crcLow, crcHigh;
    } cases[] = {
        {256, 1, {0x02, 0x03, 0x00, 0x50, 0x02, 0x01, 0x0C, 0x00, 0x01, 0x00}, 0xDC, 0x20},
        {256, 0x123, {0x02, 0x03, 0x00, 0x50, 0x02, 0x01, 0x0C, 0x00, 0x23, 0x01}, 0x11, 0x86},
        {512, 0x81, {0x02, 0x03, 0x00, 0x50, 0x02, 0x02, 0x0C, 0x00, 0x02, 0x01}, 0x9C, 0x0E},
    };
    for (const auto& c : cases) {
        // The block holds zeros; the image around it stays unwritten.
        std::vector<std::uint8_t> image(HexImageSize, 0xFF);
        std::fill_n(image.begin() + c.number * c.blockSize, c.blockSize, 0x00);
        std::array<std::uint8_t, DownloadBufferSize> frame{};
        ASSERT_TRUE(BuildWriteBlockFrame(frame, image, c.number, c.blockSize));
        EXPECT_EQ(Head(frame, 10), c.head) << c.number;
        // The CRC follows the data directly, at 266 and 267 for a block of 256.
        const std::size_t end = 10 + c.blockSize;
        EXPECT_TRUE(
            std::all_of(frame.begin() + 10, frame.begin() + end, [](auto b) { return b == 0; }));
        EXPECT_EQ(frame[end], c.crcLow) << c.number;
        EXPECT_EQ(frame[end + 1], c.crcHigh) << c.number;
    }
}

TEST(DownloadFrames, OnlyBlocksMadeWholeOf0xFFAreLeftOut) {
    std::vector<std::uint8_t> image(HexImageSize, 0xFF);
    std::array<std::uint8_t, DownloadBufferSize> frame{};
    // False means that there is nothing to send: the whole block is 0xFF.
    EXPECT_FALSE(BuildWriteBlockFrame(frame, image, 0, 256));

    // One byte in the block's last place: the whole block goes, its 0xFF bytes included.
    image[0x1FF] = 0x12;
    // 0x1FF is the last place of block 1, so block 0, which ends at 0xFF, is still left out.
    EXPECT_FALSE(BuildWriteBlockFrame(frame, image, 0, 256));
    ASSERT_TRUE(BuildWriteBlockFrame(frame, image, 1, 256));
    EXPECT_EQ(frame[10], 0xFF);
    EXPECT_EQ(frame[10 + 255], 0x12);
    // The last block of bank 1.
    image[HexImageSize - 1] = 0x00;
    ASSERT_TRUE(BuildWriteBlockFrame(frame, image, 511, 256));
    // 511 * 256 = 0x1FF00, low byte first 00 FF 01.
    EXPECT_EQ(Head(frame, 10), (Bytes{0x02, 0x03, 0x00, 0x50, 0x02, 0x01, 0x0C, 0x00, 0xFF, 0x01}));
}

TEST(DownloadFrames, BlockSizeIsTwoToTheLowFiveBits) {
    // 0x28 and 0xE9 carry bits above the five: masked with 0x1F they give 8 and 9, so 256 and 512.
    // 0x1F gives 2^31, the largest result, which still fits 32 bits.
    const struct {
        std::uint8_t byte;
        std::uint32_t size;
    } cases[] = {{0x08, 256},  {0x09, 512},   {0x28, 256},       {0x00, 1}, {0xE9, 512},
                 {0x0A, 1024}, {0x10, 65536}, {0x1F, 0x80000000}}; // bit 4 is one of the five
    for (const auto& c : cases)
        EXPECT_EQ(BlockSizeFromReply(c.byte), c.size) << int(c.byte);
}

TEST(DownloadFrames, BlockCountCoversEveryStoredByte) {
    // The counts are those of the highest address rounded up to a whole page of 256 bytes, divided
    // by the block size and rounded up again. 0x02FF by 512: 0x300 / 0x200 is one and a half, so
    // 2. That is why one byte at 0x0000 gives 256 blocks of one byte.
    const struct {
        std::optional<std::uint32_t> highest;
        std::uint32_t blockSize;
        std::uint32_t blocks;
    } cases[] = {
        {std::nullopt, 256, 0}, // no byte stored
        {0x0000, 256, 1},       {0x0000, 1, 256},
        {0x7FFF, 256, 128},     {0x7FFF, 512, 64},   // last record at 0x7FF0
        {0x12FF, 256, 19},      {0x130E, 256, 20},   // a 16-byte record at 0x12FF
        {0x02FF, 512, 2},                            // half a block of 512 still goes
        {0x13FFF, 256, 320},    {0x13FFF, 512, 160}, // into bank 1
        {0x1FFFF, 256, 512},    {0x1FFFF, 512, 256},
        {0x1FFFF, 1, 131072},   {0x20000, 256, 512}, // never past the image
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockCountFor(c.highest, c.blockSize), c.blocks)
            << std::hex << c.highest.value_or(0xDEAD) << " by " << std::dec << c.blockSize;
}

} // namespace
