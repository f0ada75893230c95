// The exchange through the real window: log lines, results, the LastState rule and dumps.
#include "core/HexDump.h"
#include "tests/support/ConsoleFixture.h"

#include <array>

using emu::Bytes;
using emu::Reply;

namespace {

const std::string Sep = Separator;

class SendCommandTest : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    int Poll() { return form->SendCommand(cmdPoll, frame, 30); }

    std::array<std::uint8_t, 16> frame{};
};

TEST_F(SendCommandTest, PollWithDumpsLogsTheWorkedSequence) {
    form->CheckBox1->setChecked(true);
    form->LastState = 0x19;
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{Sep, "-> 02, 03, 06, 33, DA, 81, ", Sep,
                                               "<- 02, 03, 06, 14, 67, D4, ", Sep}));
    EXPECT_EQ(form->LastState, 0x19) << "a good reply never stores its status";
}

TEST_F(SendCommandTest, GetStatusDumpShowsTheWholeReply) {
    form->CheckBox1->setChecked(true);
    emulator.QueueReply(cmdGetStatus, Reply::Frame({0xFF, 0xFF, 0xFF, 0, 0, 0}));
    ASSERT_EQ(form->SendCommand(cmdGetStatus, frame, 50), 0);
    auto log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1], "-> 02, 03, 06, 31, C8, A2, ");
    EXPECT_EQ(log[3], "<- 02, 03, 0B, FF, FF, FF, 00, 00, 00, 0A, AA, ");
}

TEST_F(SendCommandTest, LastStateRuleWithoutDumps) {
    form->LastState = 0x14;
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(Log().empty()) << "same status as LastState: nothing logged";

    form->LastState = 0x19;
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{Sep});
}

struct FailureCase {
    const char* name;
    Bytes wire; // the reply as sent; empty for none
    std::uint8_t command;
    int result;
    const char* text;
};

TEST_F(SendCommandTest, FailuresLogSeparatorAndTextAndClearLastState) {
    Bytes badCrc = emu::MakeFrame({0x14});
    badCrc.back() ^= 0xFF;
    const FailureCase cases[] = {
        {"time-out", {}, cmdPoll, rfTimeout, "Time-out!"},
        {"crc", badCrc, cmdPoll, rfCrcError, "Error CRC!"},
        {"invalid",
         {0x02, 0x03, 0x06, 0x30, 0x41, 0xB3},
         cmdPoll,
         rfInvalidCommand,
         "Invalid command!"},
        {"bad statistics", emu::MakeFrame({0x00, 0x31, 0x00, 0x00}), cmdReadStatistic,
         rfBadStatistics, "Statistic data is not correct!"},
        // The checksum is tested before the invalid-command rule.
        {"crc first", {0x02, 0x03, 0x06, 0x30, 0x41, 0xB4}, cmdPoll, rfCrcError, "Error CRC!"},
    };
    for (bool dumps : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dumps ? " with dumps" : ""));
            ClearLog();
            form->CheckBox1->setChecked(dumps);
            form->LastState = 0x14;
            emulator.QueueReply(c.command, c.wire.empty() ? Reply::None() : Reply::Raw(c.wire));
            std::array<std::uint8_t, 32> buffer{};
            EXPECT_EQ(form->SendCommand(c.command, buffer, 30), c.result);
            EXPECT_EQ(form->LastState, 0);
            std::vector<std::string> expected;
            if (dumps) {
                expected.push_back(Sep);
                expected.push_back(c.command == cmdPoll ? "-> 02, 03, 06, 33, DA, 81, "
                                                        : "-> 02, 03, 06, 60, C4, E1, ");
                if (!c.wire.empty()) {
                    expected.push_back(Sep);
                    expected.push_back("<- " + HexDump(c.wire, c.wire.size()));
                }
            }
            expected.push_back(Sep);
            expected.push_back(c.text);
            EXPECT_EQ(Log(), expected);
        }
    }
}

TEST_F(SendCommandTest, InvalidCommandReplyCountsAsGoodForStatistics) {
    emulator.QueueReply(cmdReadStatistic, Reply::InvalidCommand());
    EXPECT_EQ(form->SendCommand(cmdReadStatistic, frame, 30), 0);
}

TEST_F(SendCommandTest, ExtendedReplyIsDumpedAsArrowAlone) {
    form->CheckBox1->setChecked(true);
    Bytes data(4356, 0x00);
    data[0] = 0x01;
    emulator.QueueReply(cmdReadStatistic, Reply::Frame(data));
    std::vector<std::uint8_t> big(10000);
    EXPECT_EQ(form->SendCommand(cmdReadStatistic, big, 300), 0);
    auto log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[3], "<- ");
}

TEST_F(SendCommandTest, NoPortShowsTheBoxAndTouchesNothing) {
    CloseHandle(form->PortHandle);
    form->PortHandle = nullptr;
    form->LastState = 0x19;
    EXPECT_EQ(Poll(), scNoPort);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(form->LastState, 0x19);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Execute search and reset of the BV!");
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].buttons, std::vector<platform::BoxButton>{platform::BoxButton::Yes});
    EXPECT_TRUE(emulator.Frames().empty());
}

TEST_F(SendCommandTest, OversizeReplyFailsAsCrcErrorAndDumpsOnlyTheBuffer) {
    form->CheckBox1->setChecked(true);
    emulator.QueueReply(cmdPoll, Reply::Frame(Bytes(40, 0x14)));
    std::array<std::uint8_t, 24> guarded{};
    guarded.fill(0xEE);
    auto small = std::span<std::uint8_t>(guarded).first(11);
    EXPECT_EQ(form->SendCommand(cmdPoll, small, 30), rfCrcError);
    for (std::size_t i = 11; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xEE) << "byte " << i << " past the buffer was written";
    auto log = Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3], "<- 02, 03, 2D, 14, 14, 14, 14, 14, 14, 14, 14, ");
    EXPECT_EQ(log[5], "Error CRC!");
    // The surplus was read, so the next exchange starts clean.
    form->CheckBox1->setChecked(false);
    EXPECT_EQ(Poll(), 0);
}

} // namespace
