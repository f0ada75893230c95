// The exchange through the real window: log lines, results, the LastState rule and dumps.
#include "core/HexDump.h"
#include "tests/support/ConsoleFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

using emu::Bytes;
using emu::Reply;
using std::chrono::milliseconds;

namespace {

const std::string Sep = Separator;

class SendCommandTest : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    // The limit counts in steps of 10 ms, so a poll waits 300 ms. SendCommand returns 0 for a good
    // reply, not the frame's length as ReadFrame does.
    int Poll() { return form->SendCommand(cmdPoll, frame, 30); }

    std::array<std::uint8_t, 16> frame{};
};

TEST_F(SendCommandTest, PollWithDumpsLogsTheWorkedSequence) {
    form->CheckBox1->setChecked(true);
    // 0x19 differs from the 0x14 the emulator answers, so the exchange ends with one more
    // separator after the two dumps.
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
    // Indexes 1 and 3 hold the dumps, each behind its separator. What follows depends on the
    // LastState rule and is left open here.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1], "-> 02, 03, 06, 31, C8, A2, ");
    EXPECT_EQ(log[3], "<- 02, 03, 0B, FF, FF, FF, 00, 00, 00, 0A, AA, ");
}

// The request is on the wire before its dump is in the log.
TEST_F(SendCommandTest, RequestIsDumpedAfterItIsWritten) {
    form->CheckBox1->setChecked(true);
    bool dumped = false;
    bool onWireAtDump = false;
    QObject::connect(form->MemoMessage, &QPlainTextEdit::textChanged, [&] {
        if (dumped || !form->MemoMessage->document()->lastBlock().text().startsWith("-> "))
            return;
        dumped = true;
        // Nothing else runs on the window's thread meanwhile: a write still to come cannot
        // reach the line during this wait.
        onWireAtDump = emulator.WaitForFrames(1, milliseconds(1000));
    });
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(dumped);
    EXPECT_TRUE(onWireAtDump);
}

TEST_F(SendCommandTest, LastStateRuleWithoutDumps) {
    // The rule compares the reply's status, 0x14, with LastState: when they are equal nothing is
    // logged, when they differ a lone separator is.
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
    // The bad-statistics frame has nine bytes with 0x31 at index 4, the combination ReadFrame
    // refuses for this command.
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
            // Not zero, so the 0 found after the exchange must come from the failure.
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
                // After a time-out with nothing received there is no reply dump; the log goes
                // straight on to the separator and the text.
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
    // The six-byte refusal passes here because the invalid-command rule is off for this command.
    // CheckStatisticsReply is what tells it from a whole record, with NotWhole.
    emulator.QueueReply(cmdReadStatistic, Reply::InvalidCommand());
    EXPECT_EQ(form->SendCommand(cmdReadStatistic, frame, 30), 0);
}

TEST_F(SendCommandTest, ExtendedReplyIsDumpedAsArrowAlone) {
    form->CheckBox1->setChecked(true);
    // 4356 data bytes and 7 around them make a frame of 4363. Its third byte is 0 in place of a
    // length, and the log shows no bytes for it.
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
    // Null is the mark for no port. LastState is compared afterwards because this path, unlike a
    // failed exchange, must not clear it.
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
    // Forty data bytes make a frame of 45, the 2D in the dump, while the span handed in takes 11.
    // The dump stops there: three header bytes and eight of data.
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

// Every caller's reply limit. The early reply comes after the next shorter limit of the
// callers' table and before the caller's own; the late one after the caller's own limit and
// before the next longer one. So a limit one step off either way is caught.
struct Timing {
    int limitMs;
    // Must lie above the next shorter limit. For k500 it is 400 ms, so a caller set to 300 would
    // time out and fail the test.
    int earlyMs;
    // Must lie below the next longer limit. For k500 it is 575 ms, so a caller set to 600 would
    // take the reply and fail the test.
    int lateMs;
};
// The limits of the table: 300, 500, 600 and 2,000 ms.
constexpr Timing k300{300, 230, 450}, k500{500, 400, 575}, k600{600, 530, 900},
    k2000{2000, 1333, 2600};

struct LimitCase {
    const char* name;
    // A pointer to member, so the table can be built before a window exists; Exchange applies it
    // to the form of the running test.
    QPushButton* Ui::MainFormUi::*button;
    std::uint8_t command;
    Bytes reply;
    Timing timing;
    // True sends the click down the path for a closed port. The soft reset button is in the table
    // twice for this reason: 300 ms when it searches and 500 ms on an open port.
    bool withoutPort = false;
};

using Ui::MainFormUi;
const LimitCase kLimitCases[] = {
    {"Poll", &MainFormUi::BtnPoll, cmdPoll, {0x14}, k300},
    {"GetStatus", &MainFormUi::BtnGetStatus, cmdGetStatus, {0xFF, 0xFF, 0xFF, 0, 0, 0}, k500},
    {"SetSecurity", &MainFormUi::BtnSetSecurity, cmdSetSecurity, {0x00}, k300},
    {"SetupBarcode", &MainFormUi::BtnSetParamBarCode, cmdSetBarcodeParameters, {0x00}, k300},
    {"EnableBillTypes", &MainFormUi::BtnEnableBill, cmdEnableBillTypes, {0x00}, k300},
    {"DisableBillTypes", &MainFormUi::BtnDisableBill, cmdEnableBillTypes, {0x00}, k300},
    {"Stack", &MainFormUi::BtnStack, cmdStack, {0x00}, k300},
    {"Return", &MainFormUi::BtnReturn, cmdReturn, {0x00}, k300},
    {"Hold", &MainFormUi::BtnHold, cmdHold, {0x00}, k300},
    {"ExtractBarcodeData", &MainFormUi::BtnReqBarCode, cmdExtractBarcodeData, Bytes(18, '7'), k600},
    {"Identification", &MainFormUi::BtnIdentification, cmdIdentification, Bytes(34, 0), k600},
    {"GetBillTable", &MainFormUi::BtnGetDescription, cmdGetBillTable, Bytes(120, 0), k2000},
    {"BusSearch", &MainFormUi::BtnResetHard, cmdPoll, {0x14}, k300},
    {"SoftResetSearch", &MainFormUi::BtnResetSoft, cmdReset, {0x00}, k300, true},
    {"SoftReset", &MainFormUi::BtnResetSoft, cmdReset, {0x00}, k500},
};

class ReplyLimit : public SendCommandTest, public ::testing::WithParamInterface<LimitCase> {
  protected:
    // Clicks the caller's button with its reply delayed; the arrival of the delayed request.
    emu::Clock::time_point Exchange(int delayMs) {
        const LimitCase& c = GetParam();
        // Needed before each click, because the search leaves a port open, as the test checks
        // after the first exchange.
        if (c.withoutPort && form->PortHandle != nullptr) {
            CloseHandle(form->PortHandle);
            form->PortHandle = nullptr;
        }
        ClearLog();
        // Cleared so that the first frame recorded is the request of this click, whatever is sent
        // after it.
        emulator.ClearFrames();
        emulator.QueueReply(c.command, Reply::Frame(c.reply, milliseconds(delayMs)));
        (form->*c.button)->click();
        // The click returns after its exchange is over, so the frames and the log can be read
        // straight away.
        auto frames = emulator.Frames();
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and an empty time point returned.
        EXPECT_FALSE(frames.empty());
        if (frames.empty())
            return {};
        EXPECT_EQ(frames[0].frame[3], c.command);
        return frames[0].at;
    }
    bool TimedOut() const {
        auto log = Log();
        return std::find(log.begin(), log.end(), "Time-out!") != log.end();
    }
};

TEST_P(ReplyLimit, TakesAReplyWithinItAndTimesOutAtIt) {
    const Timing& t = GetParam().timing;
    Exchange(t.earlyMs);
    EXPECT_FALSE(TimedOut()) << "a reply after " << t.earlyMs << " ms was not taken";
    EXPECT_NE(form->PortHandle, nullptr);

    emu::Clock::time_point timedOutAt{};
    // Connected after the first exchange, so just the late one is timed. An empty time point means
    // not yet set: the first Time-out! line counts and later ones do not move it.
    QObject::connect(form->MemoMessage, &QPlainTextEdit::textChanged, [&] {
        if (timedOutAt == emu::Clock::time_point{} &&
            form->MemoMessage->document()->lastBlock().text() == "Time-out!")
            timedOutAt = emu::Clock::now();
    });
    emu::Clock::time_point requested = Exchange(t.lateMs);
    ASSERT_TRUE(TimedOut()) << "a reply after " << t.lateMs << " ms was taken";
    // Runs from the request's arrival at the emulator to the text in the log. For a 300 ms caller
    // it must be at least 270 ms and below 650 ms.
    long long waited = std::chrono::duration_cast<milliseconds>(timedOutAt - requested).count();
    EXPECT_GE(waited, t.limitMs - 30);
    EXPECT_LT(waited, t.lateMs + 200);
}

// The row's name becomes part of the test's name, so the names in the table have to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(EveryCaller, ReplyLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A reply that comes after its wait has ended stays on the line; the next request must get
// its own answer, not that one, or every later exchange would read its predecessor's reply.
TEST_F(SendCommandTest, LateReplyIsNotTakenForTheNextRequestsAnswer) {
    // Poll gives up after 300 ms, so this answer comes about 150 ms later, well inside the 400 ms
    // sleep.
    emulator.QueueReply(cmdPoll, Reply::Frame({0x19}, milliseconds(450)));
    EXPECT_EQ(Poll(), rfTimeout);
    // Let the late reply reach the console's input queue.
    std::this_thread::sleep_for(milliseconds(400));
    emulator.QueueReply(cmdGetStatus, Reply::Frame({0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}));
    ASSERT_EQ(form->SendCommand(cmdGetStatus, frame, 50), 0);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 11),
              emu::MakeFrame({0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}));
    // And the poll after it reads the standing Idling, not anything left over.
    ASSERT_EQ(Poll(), 0);
    // 0x19 here would mean that the late reply was read in place of the new one.
    EXPECT_EQ(frame[3], 0x14);
}

} // namespace
