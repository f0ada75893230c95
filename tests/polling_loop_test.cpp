// The polling loop against the emulator: the frames on the wire, the log, the reactions and
// the ways the loop starts and stops.
#include "commands/StatusTables.h"
#include "core/HexDump.h"
#include "platform/Application.h"
#include "platform/WinComm.h"
#include "tests/support/PollingScript.h"

#include <QCheckBox>
#include <QComboBox>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Must stay above ScriptCases, which copies it during static initialisation: objects in one source
// file are constructed in the order of their definitions.
const std::string Sep(34, '=');

// Serves frame names and log lines alike, as both are vectors of strings. An empty part adds
// nothing, so a cycle without a reaction needs no special case.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Lines Repeat(const std::string& line, std::size_t n) {
    return Lines(n, line);
}

// Item 0 returns an escrowed bill and item 1 stacks it. A negative item selects nothing and
// empties the text as well; the scripted run shows that the loop then stacks too.
void ChoosePollReaction(TMainForm& form, int item) {
    form.CmbBoxPoll->setCurrentIndex(item);
    if (item < 0)
        form.CmbBoxPoll->setEditText("");
}

// The controls that have to be locked while the loop runs. BtnStopPoll is left out because it must
// stay usable then. A control missing from this list goes unnoticed by the locking checks.
std::vector<QWidget*> CommandControls(TMainForm& f) {
    return {f.EditEnBillByte1,   f.EditEnBillByte2,
            f.EditEnBillByte3,   f.EditEscBillByte1,
            f.EditEscBillByte2,  f.EditEscBillByte3,
            f.EditSecurityByte1, f.EditSecurityByte2,
            f.EditSecurityByte3, f.CmbBoxRate,
            f.BtnDisableBill,    f.BtnDownload,
            f.BtnEnableBill,     f.BtnGetDescription,
            f.BtnGetStatus,      f.BtnHold,
            f.BtnIdentification, f.BtnPoll,
            f.BtnStartPoll,      f.BtnReqStat,
            f.BtnResetSoft,      f.BtnResetHard,
            f.BtnReturn,         f.BtnSetSecurity,
            f.BtnStack,          f.BtnSetParamBarCode,
            f.BtnReqBarCode,     f.BtnExit,
            f.Button1,           f.Button2};
}

// The command controls that are enabled, by name.
Names EnabledControls(TMainForm& f) {
    // Walks the same list in the same order as AllControls, so the two results are equal exactly
    // when nothing is locked. Qt also reports a control as disabled when a parent widget is.
    Names names;
    for (QWidget* w : CommandControls(f))
        if (w->isEnabled())
            names.push_back(w->objectName().toStdString());
    return names;
}

Names AllControls(TMainForm& f) {
    Names names;
    for (QWidget* w : CommandControls(f))
        names.push_back(w->objectName().toStdString());
    return names;
}

class PollingLoop : public PollingFixture {};

TEST_F(PollingLoop, ScriptedRunSendsEveryFrameAndLogsEachChangeOnce) {
    ChoosePollReaction(*form, 1); // "Stack"
    // Filled from inside the run by the third step and checked after it, since the locking is gone
    // once RunPolls returns.
    struct Seen {
        Names enabled;
        bool stopPoll = false;
    } during;
    const auto look = [&during](TMainForm& f) {
        during.enabled = EnabledControls(f);
        during.stopPoll = f.BtnStopPoll->isEnabled();
    };
    // Each step is one poll: its status, an optional second byte, an action on the emulator and an
    // action on the window. Repeated statuses show which reactions happen once and which on every
    // poll. The reaction is switched in a step before the escrow that is to use it: to item 0 at
    // the last stacked poll, and to no item at Returning.
    RunPolls({
        {stPowerUp},
        {stPowerUp},
        {stInitialize, {}, nullptr, look},
        {stInitialize},
        {stInitialize},
        {stUnitDisabled},
        {stUnitDisabled},
        {stIdling},
        {stEscrow, 23},
        {stEscrow, 23},
        {stEscrow, 23},
        {stStacked, 23},
        {stStacked, 23},
        {stStacked, 2},
        {stStacked, 23, nullptr, [](TMainForm& f) { ChoosePollReaction(f, 0); }},
        {stEscrow, 2},
        {stReturning, {}, nullptr, [](TMainForm& f) { ChoosePollReaction(f, -1); }},
        {stEscrow, 2},
        {stIdling},
    });

    const auto cycle = [](Names reaction = {}) { return Join({{"Poll", "Ack"}, reaction}); };
    // The first GetBillTable is the readiness test, which writes no bill lines; the second, after
    // the identification, is the one that logs the 24 entries.
    const Names initSequence{"GetBillTable", "Identification", "GetBillTable", "SetSecurity"};
    // Nineteen cycles, one for each step, behind the start's reset. Power-up resets at every poll,
    // and type 23 in escrow is asked for its barcode and stacked each time. The initialize
    // sequence, the enabling and the barcode request at Stacked come only with the first poll of
    // their status. Escrow with type 2 asks for no barcode.
    EXPECT_EQ(FrameNames(Sent()), Join({{"Reset"},
                                        cycle({"Reset"}),
                                        cycle({"Reset"}),
                                        cycle(initSequence),
                                        cycle(),
                                        cycle(),
                                        cycle({"EnableBillTypes"}),
                                        cycle(),
                                        cycle(),
                                        cycle({"Barcode", "Stack"}),
                                        cycle({"Barcode", "Stack"}),
                                        cycle({"Barcode", "Stack"}),
                                        cycle({"Barcode"}),
                                        cycle(),
                                        cycle(),
                                        cycle(),
                                        cycle({"Return"}),
                                        cycle(),
                                        cycle({"Stack"}),
                                        cycle()}));
    const Lines barcode{Sep, "BarCode: 123456789012345678;"};
    const Lines stack{Sep, "The Stack-command is executed"};
    // A reply whose first byte differs from LastState brings an additional separator. At the first
    // power-up LastState is still 0, so the reset's 00 adds none; at the second it is 0x10, so the
    // same 00 adds one. The change test looks at the status alone: Stacked with type 2 after
    // Stacked with type 23 writes nothing.
    EXPECT_EQ(LogShape(), Join({
                              {Sep},                      // the start's reset
                              {Sep, "* Power Up", Sep},   // its reset answers 00, as LastState is
                              {Sep, Sep},                 // the second reset
                              {Sep, "* Initialize", Sep}, // the readiness test
                              {Sep, Sep},                 // identification
                              Repeat("<identification>", 3),
                              {Sep, Sep}, // bill table
                              Repeat("<bill>", 24),
                              {Sep, Sep, "The Security-command is executed"},
                              {Sep, "* Unit Disabled"},
                              {Sep, Sep, "The Enable Bill Types-command is executed"},
                              {Sep, "* Idling"},
                              {Sep, "* Escrow - 100-EUR"},
                              barcode,
                              stack,
                              barcode,
                              stack,
                              barcode,
                              stack,
                              {Sep, "* Stacked - 100-EUR"},
                              barcode,
                              {Sep, "* Escrow - 50-ABC", Sep, "The Return-command is executed"},
                              {Sep, "* Returning"},
                              {Sep, "* Escrow - 50-ABC"},
                              stack,
                              {Sep, "* Idling"},
                          }));
    EXPECT_EQ(form->BillTable[23], "100-EUR");
    // Unlike the single poll, the loop stores the status of its cycles.
    EXPECT_EQ(form->LastState, stIdling);

    // While it ran: the command controls locked, "Reset" too after each power-up reset, and
    // "Stop Poll" usable; afterwards all enabled again.
    EXPECT_TRUE(during.enabled.empty()) << during.enabled.front();
    // Together with the empty list above, this shows that stopping is the one way out left open
    // during the run.
    EXPECT_TRUE(during.stopPoll);
    EXPECT_EQ(EnabledControls(*form), AllControls(*form));
    EXPECT_TRUE(form->BtnStopPoll->isEnabled());
    EXPECT_FALSE(form->PollActive);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PollingLoop, ShowMessagesGivesDumpsInPlaceOfStatusLines) {
    form->CheckBox1->setChecked(true);
    // Two equal statuses and then a new one, to show where the separator behind a reply's dump
    // appears.
    RunPolls({{stIdling}, {stIdling}, {stAccepting}});

    const auto dump = [](const char* arrow, const emu::Bytes& frame) {
        return std::string(arrow) + HexDump(frame, frame.size());
    };
    // The acknowledgement gets no reply, so it has one dump where the other exchanges have two.
    const Lines ack{Sep, "-> 02, 03, 06, 00, C2, 82, "};
    const Lines poll{Sep, "-> 02, 03, 06, 33, DA, 81, "};
    // The first Idling and Accepting differ from LastState and end with another separator, while
    // the repeated Idling does not. The separator behind the reset's reply is there although 00
    // equals LastState, as in the run without dumps.
    EXPECT_EQ(Log(), Join({
                         {Sep, "-> 02, 03, 06, 30, 41, B3, ", Sep,
                          dump("<- ", emu::MakeFrame({0x00})), Sep},
                         poll,
                         {Sep, dump("<- ", emu::MakeFrame({stIdling})), Sep},
                         ack,
                         poll,
                         {Sep, dump("<- ", emu::MakeFrame({stIdling}))},
                         ack,
                         poll,
                         {Sep, dump("<- ", emu::MakeFrame({stAccepting})), Sep},
                         ack,
                     }));
}

TEST_F(PollingLoop, StartWithoutAPortShowsOnlyItsBox) {
    CloseHandle(form->PortHandle);
    form->PortHandle = nullptr;
    form->BtnStartPoll->click();

    // Asserted, because the next lines read boxes[0].
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Execute search and reset BV!");
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, std::vector{platform::BoxButton::Yes});
    EXPECT_FALSE(form->PollActive);
    // A refused start must not leave the controls locked.
    EXPECT_EQ(EnabledControls(*form), AllControls(*form));
    EXPECT_TRUE(Log().empty());
    // An absent frame can only be shown by waiting for one, here for 300 ms.
    EXPECT_FALSE(emulator.WaitForFrames(1, emu::milliseconds(300)));
}

TEST_F(PollingLoop, StopDuringTheStartResetEndsWithoutAPoll) {
    // The delay of 150 ms keeps the window waiting for the reset's reply while the posted click on
    // "Stop Poll" arrives.
    emulator.QueueReply(cmdReset, emu::Reply::Frame({0x00}, emu::milliseconds(150)));
    emulator.OnRequest([this](const emu::Bytes& frame) {
        if (FrameName(frame) == "Reset")
            PostToWindow(form, [this] { form->BtnStopPoll->click(); });
        // A loop that polls in spite of the stop is ended here, so that the test fails, not
        // hangs.
        if (frame == PollFrame)
            PostToWindow(form, [this] { form->PollActive = false; });
    });
    form->BtnStartPoll->click();
    // Removed once the click has returned, that is after the loop has ended, so that the handler
    // plays no part in the checks.
    emulator.OnRequest(nullptr);

    // Waits for a second frame that must not come; the reset is the first.
    EXPECT_FALSE(emulator.WaitForFrames(2, emu::milliseconds(300)));
    EXPECT_EQ(FrameNames(Sent()), Names{"Reset"});
    EXPECT_EQ(Log(), Lines{Sep});
    EXPECT_EQ(EnabledControls(*form), AllControls(*form));
}

TEST_F(PollingLoop, StopDuringAPollFinishesThatCycleInFull) {
    ChoosePollReaction(*form, 1);
    // The queued reply takes the place of the step's own answer, so it has to repeat the same
    // status and bill type. Its delay leaves time for look to run before the reply arrives.
    const auto late = [](emu::Emulator& e) {
        e.QueueReply(cmdPoll, emu::Reply::Frame({stEscrow, 2}, emu::milliseconds(150)));
    };
    // Seen in the poll's reply wait: after the start's reset, "Reset" is locked again too.
    Names enabledDuring{"not looked at"};
    const auto look = [&enabledDuring](TMainForm& f) { enabledDuring = EnabledControls(f); };
    RunPolls({{stEscrow, 2, late, look}});
    // Taken directly after the run, before any check can add to the measured pause.
    const auto returned = emu::Clock::now();

    // The stop does not cut the cycle short: the poll is still acknowledged and its bill stacked.
    EXPECT_EQ(FrameNames(Sent()), (Names{"Reset", "Poll", "Ack", "Stack"}));
    // Stack's reply 00 is no change against LastState, still 0 until the cycle's store.
    EXPECT_EQ(Log(), (Lines{Sep, Sep, "* Escrow - ", "The Stack-command is executed"}));
    // The status is stored at the end of the cycle, so this also shows that the cycle was
    // completed.
    EXPECT_EQ(form->LastState, stEscrow);
    // The whole pause ran after the cycle's last exchange.
    EXPECT_GE(returned - emulator.Frames().back().answeredAt, emu::milliseconds(100));
    EXPECT_EQ(enabledDuring, Names{});
    EXPECT_EQ(EnabledControls(*form), AllControls(*form));
}

// Short runs whose frames (and, where it matters, log) tell one rule of the reactions.
struct ScriptCase {
    // Becomes part of the test's name, so it must be unique and consist of letters and digits.
    const char* name;
    std::vector<PollStep> steps;
    Names frames;
    // Without a value the log is not checked. An empty list would be different: it would demand an
    // empty log.
    std::optional<Lines> log = std::nullopt;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ScriptCase. It
// prints the name where the parameter would otherwise appear as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// Queued replies are used up one at a time, so just this poll times out and the next gets its
// step's status again.
const auto noPollReply = [](emu::Emulator& e) { e.QueueReply(cmdPoll, emu::Reply::None()); };
// Builds an action that refuses the given command once; a later request for it is answered
// normally.
const auto refuse = [](std::uint8_t command) {
    return [command](emu::Emulator& e) { e.QueueReply(command, emu::Reply::InvalidCommand()); };
};

// The reply comes this long after the request.
const auto slow = [](std::uint8_t command, emu::Bytes data, int ms) {
    // Captures by value, because the action runs long after the arguments of slow are gone.
    return [command, data, ms](emu::Emulator& e) {
        e.QueueReply(command, emu::Reply::Frame(data, emu::milliseconds(ms)));
    };
};

// The loop's two reply limits, the poll's 30 (300 ms) and the readiness test's 200 (2 s),
// each met by a reply inside it and one past it, so that a limit of 20 or 40 for the poll, or
// of 150 or 250 for the readiness test, misses the early reply or takes the late one. The
// distance to the limit itself (60 and 90 ms, 200 and 300 ms) is for a busy machine.
constexpr int PollInsideMs = 240, PollPastMs = 390;
constexpr int ReadinessInsideMs = 1800, ReadinessPastMs = 2300;

const std::vector<ScriptCase> ScriptCases{
    {"PollReplyInsideItsLimitIsTaken",
     {{stIdling, {}, slow(cmdPoll, {stIdling}, PollInsideMs)}},
     {"Reset", "Poll", "Ack"},
     Lines{Sep, Sep, "* Idling"}},
    {"PollReplyPastItsLimitTimesOut",
     {{stIdling, {}, slow(cmdPoll, {stIdling}, PollPastMs)}},
     {"Reset", "Poll"},
     Lines{Sep, Sep, "Time-out!"}},
    {"ReadinessReplyInsideItsLimitIsTaken",
     {{stInitialize, {}, slow(cmdGetBillTable, LoopBillTable(), ReadinessInsideMs)}},
     {"Reset", "Poll", "Ack", "GetBillTable", "Identification", "GetBillTable", "SetSecurity"}},
    {"ReadinessReplyPastItsLimitTimesOut",
     {{stInitialize, {}, slow(cmdGetBillTable, LoopBillTable(), ReadinessPastMs)}},
     {"Reset", "Poll", "Ack", "GetBillTable"}},
    {"FailedPollBetweenIdlingsLogsIdlingAgain",
     {{stIdling}, {stIdling, {}, noPollReply}, {stIdling}},
     {"Reset", "Poll", "Ack", "Poll", "Poll", "Ack"},
     Lines{Sep, Sep, "* Idling", Sep, "Time-out!", Sep, "* Idling"}},
    {"FailedReadinessTestIsRepeatedAtTheNextInitialize",
     {{stInitialize, {}, refuse(cmdGetBillTable)}, {stInitialize}, {stInitialize}},
     {"Reset", "Poll", "Ack", "GetBillTable", "Poll", "Ack", "GetBillTable", "Identification",
      "GetBillTable", "SetSecurity", "Poll", "Ack"}},
    // The failed test sets LastState to 0, and the cycle's store puts Initialize back: the
    // second Initialize gets neither a Separator nor a status line.
    {"FailedReadinessTestStillStoresTheStatus",
     {{stInitialize, {}, refuse(cmdGetBillTable)}, {stInitialize, {}, refuse(cmdGetBillTable)}},
     {"Reset", "Poll", "Ack", "GetBillTable", "Poll", "Ack", "GetBillTable"},
     Lines{Sep, Sep, "* Initialize", Sep, "Invalid command!", Sep, "Invalid command!"}},
    // A power-up between two Initialize statuses leaves InitDone set: one sequence, not two.
    {"PowerUpLeavesInitDoneSet",
     {{stInitialize}, {stPowerUp}, {stInitialize}},
     {"Reset", "Poll", "Ack", "GetBillTable", "Identification", "GetBillTable", "SetSecurity",
      "Poll", "Ack", "Reset", "Poll", "Ack"}},
    {"UnitDisabledBeforeAnyInitializeEnablesNothing",
     {{stUnitDisabled}, {stUnitDisabled}, {stIdling}},
     {"Reset", "Poll", "Ack", "Poll", "Ack", "Poll", "Ack"}},
    {"FailedEnableIsNotRepeatedUntilTheNextInitialize",
     {{stInitialize},
      {stUnitDisabled, {}, refuse(cmdEnableBillTypes)},
      {stUnitDisabled},
      {stPowerUp},
      {stInitialize},
      {stUnitDisabled}},
     {"Reset",
      "Poll",
      "Ack",
      "GetBillTable",
      "Identification",
      "GetBillTable",
      "SetSecurity",
      "Poll",
      "Ack",
      "EnableBillTypes",
      "Poll",
      "Ack",
      "Poll",
      "Ack",
      "Reset",
      "Poll",
      "Ack",
      "GetBillTable",
      "Identification",
      "GetBillTable",
      "SetSecurity",
      "Poll",
      "Ack",
      "EnableBillTypes"}},
    {"SubCodesUseTheirDecoders",
     {{stRejecting, 0x60}, {stFailure, 0x50}, {stReturned, 23}, {stFailure, 0x99}},
     {"Reset", "Poll", "Ack", "Poll", "Ack", "Poll", "Ack", "Poll", "Ack"},
     Lines{Sep, Sep, "* Rejecting because of - Insertion", Sep, "* Stack Motor Failure", Sep,
           "* Returned - ", Sep}},
    {"ReplyWithoutAStatusIsAcknowledgedAndChangesNothing",
     {{stIdling},
      {stIdling, {}, [](emu::Emulator& e) { e.QueueReply(cmdPoll, emu::Reply::Frame({})); }},
      {stIdling}},
     {"Reset", "Poll", "Ack", "Poll", "Ack", "Poll", "Ack"},
     // The empty reply gets the exchange's own Separator; Idling is still the last status.
     Lines{Sep, Sep, "* Idling", Sep}},
};

// Joins the loop's fixture with the case parameter. Each case gets a fresh fixture, so no case
// depends on what another left behind.
class PollingScripts : public PollingFixture, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PollingScripts, Run) {
    const ScriptCase& c = GetParam();
    RunPolls(c.steps);
    EXPECT_EQ(FrameNames(Sent()), c.frames);
    if (c.log) {
        EXPECT_EQ(Log(), *c.log);
    }
}

// Names the tests after their cases; without this function GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(Reactions, PollingScripts, ::testing::ValuesIn(ScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the three power-up statuses gets the soft reset, and "Reset" locked again after it
// (looked at in the Idling cycle that follows each).
TEST_F(PollingLoop, EveryPowerUpStatusResetsAndLocksResetAgain) {
    std::vector<bool> resetEnabled;
    const auto look = [&resetEnabled](TMainForm& f) {
        resetEnabled.push_back(f.BtnResetSoft->isEnabled());
    };
    RunPolls({
        {stPowerUp},
        {stIdling, {}, nullptr, look},
        {stPowerUpWithBillInAcceptor},
        {stIdling, {}, nullptr, look},
        {stPowerUpWithBillInStacker},
        {stIdling, {}, nullptr, look},
    });

    EXPECT_EQ(FrameNames(Sent()),
              (Names{"Reset", "Poll", "Ack", "Reset", "Poll", "Ack", "Poll", "Ack", "Reset", "Poll",
                     "Ack", "Poll", "Ack", "Reset", "Poll", "Ack"}));
    EXPECT_EQ(resetEnabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(form->BtnResetSoft->isEnabled());
}

// Two loops one after the other in one window. The first ends with InitDone set and Idling
// stored; the second starts with InitDone clear (its Unit Disabled, before any Initialize of
// its own, enables nothing) and with LastState as the first left it (its first Idling is no
// change: no Separator, no status line).
TEST_F(PollingLoop, ASecondLoopClearsInitDoneAndKeepsLastState) {
    RunPolls({{stInitialize}, {stIdling}});
    ASSERT_EQ(FrameNames(Sent()), (Names{"Reset", "Poll", "Ack", "GetBillTable", "Identification",
                                         "GetBillTable", "SetSecurity", "Poll", "Ack"}));
    ASSERT_EQ(form->LastState, stIdling);
    ClearLog();
    emulator.ClearFrames();

    RunPolls({{stIdling}, {stUnitDisabled}});

    EXPECT_EQ(FrameNames(Sent()), (Names{"Reset", "Poll", "Ack", "Poll", "Ack"}));
    // The reset's 00 differs from Idling: a Separator before the reset's own; then only Unit
    // Disabled is new.
    EXPECT_EQ(Log(), (Lines{Sep, Sep, Sep, "* Unit Disabled"}));
}

// A failed poll is followed by the whole pause too: ten sleeps of 10 ms after each of the two
// cycles, and the next poll no sooner than the time-out (300 ms from the request) and a
// good part of the pause after it. The bound leaves room for a late time stamp of the
// failed request on a busy machine; a cycle without its pause polls again after about 310.
int tenMsSleeps = 0;

void CountTenMsSleep(unsigned ms) {
    tenMsSleeps += ms == 10 ? 1 : 0;
}

TEST_F(PollingLoop, FailedPollIsFollowedByThePause) {
    tenMsSleeps = 0;
    platform::SetSleepObserver(CountTenMsSleep);
    RunPolls({{stIdling, {}, noPollReply}, {stIdling}});
    platform::SetSleepObserver(nullptr);

    EXPECT_EQ(tenMsSleeps, 20);
    const auto frames = emulator.Frames();
    ASSERT_EQ(FrameNames(Sent()), (Names{"Reset", "Poll", "Poll", "Ack"}));
    EXPECT_GE(frames[2].at - frames[1].at, emu::milliseconds(350));
}

// The pause as its steps run: "S<ms>" as each platform Sleep starts (through the sleep
// observer), "E" each time an event that posts itself again runs. One processing of the
// pending events runs the event once (an event posted during a processing waits for the next
// one), so a pause of ten plain sleeps, each followed by one processing, reads "S10E" ten
// times; events handled during a sleep, only once at the end or before each sleep in place of
// after it read otherwise. What comes before the first sleep is the reply waits' processing.
std::string pauseTrace;
bool reposting = false;

void TraceSleep(unsigned ms) {
    pauseTrace += "S" + std::to_string(ms);
}

void Repost(TMainForm* form) {
    PostToWindow(form, [form] {
        if (!reposting)
            return;
        pauseTrace += "E";
        Repost(form);
    });
}

TEST_F(PollingLoop, PauseIsTenSleepsEachFollowedByOneProcessing) {
    pauseTrace.clear();
    reposting = true;
    Repost(form);
    platform::SetSleepObserver(TraceSleep);
    RunPolls({{stIdling}});
    platform::SetSleepObserver(nullptr);
    reposting = false;

    const std::size_t first = pauseTrace.find('S');
    ASSERT_NE(first, std::string::npos) << "no platform Sleep in the pause";
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += "S10E";
    EXPECT_EQ(pauseTrace.substr(first), expected);
}

} // namespace
