// Frame completion, the command length table and the checksum, without a port.
#include "core/MainUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fill value for buffers: a byte that still holds it after BuildFrame counts as untouched.
constexpr std::uint8_t Guard = 0xA5;

// A window without its start-up search: BuildFrame needs only its ComPort.
class FrameTest : public ::testing::Test {
  protected:
    // One window serves the whole suite, and MainForm has to point to it while the tests run.
    static void SetUpTestSuite() {
        form = new TMainForm;
        MainForm = form;
    }
    static void TearDownTestSuite() {
        // Cleared before the delete, so that the global never points to a destroyed window.
        MainForm = nullptr;
        delete form;
        form = nullptr;
    }
    static TMainForm* form;
};

TMainForm* FrameTest::form = nullptr;

// With the two CRC bytes, low first, the KERMIT checksum of a whole frame is 0.
bool ChecksumCloses(const Bytes& frame) {
    // The running value starts at 0, so a frame of nothing but zeros closes as well; the callers
    // therefore also check the header bytes themselves.
    std::uint16_t crc = 0;
    for (std::uint8_t b : frame)
        crc = TComPort::UpdateCrc16(b, crc);
    return crc == 0;
}

// One command with its complete frame: 0x02, 0x03, total length, command, data, then the checksum
// low byte first. "set security" has 3 data bytes, so its length is 4 + 3 + 2 = 9.
struct WorkedFrame {
    const char* name;
    std::uint8_t command;
    Bytes data; // put at byte 4 before BuildFrame
    Bytes expected;
};

TEST_F(FrameTest, BuildFrameCompletesEveryWorkedFrameAndTouchesNothingElse) {
    const WorkedFrame cases[] = {
        {"ack", cmdAck, {}, {0x02, 0x03, 0x06, 0x00, 0xC2, 0x82}},
        {"reset", cmdReset, {}, {0x02, 0x03, 0x06, 0x30, 0x41, 0xB3}},
        {"get status", cmdGetStatus, {}, {0x02, 0x03, 0x06, 0x31, 0xC8, 0xA2}},
        {"poll", cmdPoll, {}, {0x02, 0x03, 0x06, 0x33, 0xDA, 0x81}},
        {"stack", cmdStack, {}, {0x02, 0x03, 0x06, 0x35, 0xEC, 0xE4}},
        {"return", cmdReturn, {}, {0x02, 0x03, 0x06, 0x36, 0x77, 0xD6}},
        {"identification", cmdIdentification, {}, {0x02, 0x03, 0x06, 0x37, 0xFE, 0xC7}},
        {"hold", cmdHold, {}, {0x02, 0x03, 0x06, 0x38, 0x09, 0x3F}},
        {"extract barcode", cmdExtractBarcodeData, {}, {0x02, 0x03, 0x06, 0x3A, 0x1B, 0x1C}},
        {"get bill table", cmdGetBillTable, {}, {0x02, 0x03, 0x06, 0x41, 0x4F, 0xD1}},
        {"download", cmdDownload, {}, {0x02, 0x03, 0x06, 0x50, 0x47, 0xD0}},
        {"get crc32", cmdGetCrc32, {}, {0x02, 0x03, 0x06, 0x51, 0xCE, 0xC1}},
        {"read statistic", cmdReadStatistic, {}, {0x02, 0x03, 0x06, 0x60, 0xC4, 0xE1}},
        {"set security",
         cmdSetSecurity,
         {0x00, 0x00, 0x00},
         {0x02, 0x03, 0x09, 0x32, 0x00, 0x00, 0x00, 0x26, 0x1F}},
        {"enable all",
         cmdEnableBillTypes,
         {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00},
         {0x02, 0x03, 0x0C, 0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xB5, 0xC1}},
        {"disable all",
         cmdEnableBillTypes,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         {0x02, 0x03, 0x0C, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x0C}},
        {"barcode parameters",
         cmdSetBarcodeParameters,
         {0x01, 0x12},
         {0x02, 0x03, 0x08, 0x39, 0x01, 0x12, 0xB9, 0xC0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 32 bytes it is far longer than the longest frame, 12, which leaves room to notice
        // writing past the end.
        std::array<std::uint8_t, 32> buffer;
        buffer.fill(Guard);
        // BuildFrame takes the data from where it already lies, so it must be in place before the
        // call. For "barcode parameters" bytes 4 and 5 are filled, and the checksum lands in 6 and
        // 7.
        std::copy(c.data.begin(), c.data.end(), buffer.begin() + 4);
        form->BuildFrame(c.command, buffer);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expected.size()), c.expected);
        for (std::size_t i = c.expected.size(); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], Guard) << "byte " << i << " after the frame was touched";
    }
}

TEST_F(FrameTest, CommandLengthTableKnowsExactlyItsSeventeenCodes) {
    const std::pair<std::uint8_t, std::uint8_t> table[] = {
        {0x00, 6}, {0x30, 6}, {0x31, 6}, {0x32, 9}, {0x33, 6}, {0x34, 12},
        {0x35, 6}, {0x36, 6}, {0x37, 6}, {0x38, 6}, {0x39, 8}, {0x3A, 6},
        {0x41, 6}, {0x43, 7}, {0x50, 6}, {0x51, 6}, {0x60, 6},
    };
    int known = 0;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        if (CommandLength(static_cast<std::uint8_t>(code)))
            ++known;
    }
    // Together with the 17 matching rows below, this count rules out any further known code.
    EXPECT_EQ(known, 17);
    for (const auto& [code, length] : table) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CommandLength(code), length);
        // Each known code is completed to its Length with a checksum that closes.
        Bytes buffer(16, Guard);
        // The data bytes still hold Guard, which is fine: the checksum covers whatever lies there.
        // Code 0x34 thus goes out with six bytes of 0xA5.
        form->BuildFrame(code, buffer);
        EXPECT_EQ(buffer[2], length);
        EXPECT_EQ(buffer[3], code);
        EXPECT_TRUE(ChecksumCloses(Bytes(buffer.begin(), buffer.begin() + length)));
        // The first byte behind the frame; 16 bytes leave at least four behind the longest one.
        EXPECT_EQ(buffer[length], Guard);
    }
}

TEST_F(FrameTest, CodeOutsideTheTableGoesOutAsPlainFrameWithoutData) {
    // The statistics request sends 0x62 after a statistics reply of the wrong type.
    Bytes buffer(16, Guard);
    form->BuildFrame(0x62, buffer);
    Bytes frame(buffer.begin(), buffer.begin() + 6);
    // Length 6 means header and checksum with nothing between them.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0x02, 0x03, 0x06, 0x62}));
    EXPECT_TRUE(ChecksumCloses(frame));
    EXPECT_EQ(buffer[6], Guard);
}

TEST_F(FrameTest, BuildFrameIntoTooSmallBufferWritesNothing) {
    std::array<std::uint8_t, 12> storage;
    storage.fill(Guard);
    // The command needs 9 bytes and gets 8, one too few. The storage goes on for four more bytes,
    // so the loop catches both a partly written header and a write beyond the span.
    form->BuildFrame(cmdSetSecurity, std::span(storage).first(8));
    for (std::uint8_t b : storage)
        EXPECT_EQ(b, Guard);
}

TEST(Crc16, CheckValueAndWorkedReplies) {
    Bytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xEE, 0xEE};
    // The length counts the two checksum places, so 11 covers the nine digits. 0x2189 is the
    // published KERMIT check value for them, and the 0xEE bytes would change it if they were read.
    EXPECT_EQ(TComPort::CalcCrc16(check, 11), 0x2189);

    // Only the first length-2 bytes count, whatever follows them.
    Bytes longer = check;
    longer.insert(longer.end(), {0x11, 0x22, 0x33});
    EXPECT_EQ(TComPort::CalcCrc16(longer, 11), 0x2189);

    EXPECT_EQ(TComPort::CalcCrc16(Bytes{0x02, 0x03, 0x06, 0x14, 0, 0}, 6), 0xD467);
    // The same value as in the "reset" frame above, where it stands low byte first as 0x41, 0xB3.
    EXPECT_EQ(TComPort::CalcCrc16(Bytes{0x02, 0x03, 0x06, 0x30, 0, 0}, 6), 0xB341);
}

TEST(Crc16, LengthOfTwoOrLessGivesZero) {
    Bytes frame{0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};
    // The smallest int32 is included because subtracting 2 from it does not fit the type.
    for (std::int32_t length : {2, 1, 0, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(TComPort::CalcCrc16(frame, length), 0);
    }
    EXPECT_NE(TComPort::CalcCrc16(frame, 3), 0) << "a length of 3 covers byte 0";
}

// Without a handle both frame forms give 0xFFFF. In the first, byte 2 holds the frame's size, 6;
// in the second it is 0.
TEST(WriteFrame, NullHandleGivesFFFF) {
    TComPort port;
    Bytes plain{0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};
    Bytes extended{0x02, 0x03, 0x00, 0x50, 0x01, 0x00, 0x09, 0x00, 0x00};
    EXPECT_EQ(port.WriteFrame(plain, nullptr), 0xFFFFu);
    EXPECT_EQ(port.WriteFrame(extended, nullptr), 0xFFFFu);
}

} // namespace
