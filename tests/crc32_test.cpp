// The "CRC32" button.
#include "tests/support/ConsoleFixture.h"

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
const std::string Sep(34, '=');

class Crc32 : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }
};

// The four data bytes print in the order they arrive: 00 1A 2B FC gives 001A2BFC. In the worked
// reply they stand between the three header bytes, whose last, 0x09, is the length of the whole
// frame, and the two CRC bytes. The cases share one console, so log and frames are cleared before
// each.
TEST_F(Crc32, LogsTheValueAsEightHexDigits) {
    const struct {
        const char* what;
        emu::Reply reply;
        Lines log;
    } cases[] = {
        {"worked reply",
         emu::Reply::Raw({0x02, 0x03, 0x09, 0x00, 0x1A, 0x2B, 0xFC, 0x35, 0x66}),
         {Sep, "* CRC32 = 001A2BFC"}},
        {"value 0", emu::Reply::Frame({0, 0, 0, 0}), {Sep, "* CRC32 = 00000000"}},
        // The limit is 600 ms: inside at 80 %, past at 130 %.
        {"slow reply",
         emu::Reply::Frame({0x00, 0x1A, 0x2B, 0xFC}, std::chrono::milliseconds(480)),
         {Sep, "* CRC32 = 001A2BFC"}},
        {"late reply",
         emu::Reply::Frame({0x00, 0x1A, 0x2B, 0xFC}, std::chrono::milliseconds(780)),
         {Sep, "Time-out!"}},
        // A first byte other than LastState (0) brings SendCommand's own Separator.
        {"leading zero digit",
         emu::Reply::Frame({0x01, 0x02, 0x03, 0x04}),
         {Sep, Sep, "* CRC32 = 01020304"}},
        {"every bit",
         emu::Reply::Frame({0xFF, 0xFF, 0xFF, 0xFF}),
         {Sep, Sep, "* CRC32 = FFFFFFFF"}},
        {"invalid command", emu::Reply::InvalidCommand(), {Sep, "Invalid command!"}},
        // Three data bytes carry no value; no digits from the CRC behind them.
        {"short reply", emu::Reply::Frame({0x00, 0x1A, 0x2B}), {Sep}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        emulator.ClearFrames();
        emulator.QueueReply(cmdGetCrc32, c.reply);
        form->Button1->click();
        EXPECT_EQ(Log(), c.log);
        // The late reply is still on its way when the click returns; waiting for it here keeps it
        // out of the next case.
        ASSERT_TRUE(emulator.WaitForLastAnswer(std::chrono::seconds(2)));
        // Exactly one request in each case: neither a time-out nor a bad reply is followed by a
        // retry.
        EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{{0x02, 0x03, 0x06, 0x51, 0xCE, 0xC1}}));
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Crc32, WithoutPortOnlyTheSearchBox) {
    CloseHandle(form->PortHandle);
    // The closed handle points to freed memory, so it must not stay in the form.
    form->PortHandle = nullptr;
    form->Button1->click();
    EXPECT_EQ(dialogs.Texts(), Lines{"Execute search and reset of the BV!"});
    // The port is tested before anything is logged, so not even a separator appears.
    EXPECT_TRUE(Log().empty());
}

} // namespace
