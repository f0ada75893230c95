// The bus search and the soft reset over real pseudo-terminals.
#include "platform/ModemControlLog.h"
#include "tests/support/ConsoleFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>

using emu::Bytes;
using emu::Reply;

namespace {

const std::string Sep = Separator;
// Written out with its CRC, so the searches are checked against literal bytes and not against a
// frame builder.
const Bytes PollFrame{0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};
const Bytes ResetFrame{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3};

// The RTS states asked for while it lives.
class RtsLog {
  public:
    // The recorder holds this object's address, so an RtsLog must not be copied or moved and must
    // outlive the calls it records.
    RtsLog() {
        platform::SetRtsRecorder([this](const platform::RtsRequest& r) { requests.push_back(r); });
    }
    // Removes the recorder, which would otherwise write into a destroyed object.
    ~RtsLog() { platform::SetRtsRecorder({}); }
    // Keeps the order of the requests, so an index into the result is a step of the pulse.
    std::vector<platform::RtsRequest> For(const std::string& device) const {
        std::vector<platform::RtsRequest> out;
        for (const auto& r : requests)
            if (r.device == device)
                out.push_back(r);
        return out;
    }
    std::vector<platform::RtsRequest> requests;
};

// The cast drops fractions: 49.9 ms counts as 49. That is why the lower bounds below are 49 and
// 1999 instead of 50 and 2000.
long long MsBetween(emu::Clock::time_point from, emu::Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Has no SetUp of its own, because several tests must map the ports or install a recorder before
// the console is created and its start-up search runs.
class DeviceSearchTest : public ConsoleFixture {
  protected:
    // Records every position the progress bar takes.
    void TrackProgress() {
        // The signal comes on a change of value, so setting 0 on a bar already at 0 records
        // nothing. Position and maximum are stored together and share an index.
        QObject::connect(form->ProgBarMain, &QProgressBar::valueChanged, [this](int v) {
            progress.push_back(v);
            ranges.push_back(form->ProgBarMain->maximum());
        });
    }
    // Puts the form into the state without a port. The handle is closed first so that a following
    // search can open the same device again.
    void DropPort() {
        CloseHandle(form->PortHandle);
        form->PortHandle = nullptr;
    }
    std::vector<int> progress;
    std::vector<int> ranges;
};

TEST_F(DeviceSearchTest, StartUpFindsTheValidatorOnCom3) {
    emu::Emulator silent;
    silent.SetSilent(true);
    // The position in the list is the COM number: COM1 does not open, COM2 opens but stays silent,
    // COM3 answers.
    MapPorts({"", silent.Path(), emulator.Path()});
    QElapsedTimer clock;
    clock.start();
    CreateConsole();
    qint64 elapsed = clock.elapsed();

    ASSERT_NE(form->PortHandle, nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The first pair belongs to COM2. The next separator comes from COM3's poll, the one after it
    // precedes the found line, and the last pair is the single poll.
    EXPECT_EQ(Log(), (std::vector<std::string>{Sep, "Time-out!", Sep, Sep,
                                               "BV has been found at COM3!", Sep, "* Idling"}));
    // COM2 got the pulse and its poll; COM3 the search's poll and the single poll.
    ASSERT_EQ(silent.Frames().size(), 1u);
    EXPECT_EQ(silent.Frames()[0].frame, PollFrame);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PollFrame, PollFrame}));
    // COM1 300 ms, COM2 and COM3 2,050 ms of waits each, plus replies.
    EXPECT_GE(elapsed, 4300);
    EXPECT_EQ(form->ProgBarMain->value(), 0);
    // Four ports against a maximum of 8.
    EXPECT_EQ(form->ProgBarMain->maximum(), 8);
    EXPECT_TRUE(form->BtnResetHard->isEnabled());
    EXPECT_EQ(form->LastState, 0) << "the silent port's failure cleared it";
}

// Off when opened, on for 50 ms, off again, and the poll 2,000 ms later; off at the end.
TEST_F(DeviceSearchTest, EachOpenedPortGetsTheResetPulseBeforeItsPoll) {
    emu::Emulator silent;
    silent.SetSilent(true);
    MapPorts({silent.Path(), emulator.Path()});
    // Must exist before CreateConsole, which runs the whole search before it returns.
    RtsLog rts;
    CreateConsole();
    ASSERT_NE(form->PortHandle, nullptr);
    // Two ports that open, three requests each.
    EXPECT_EQ(rts.requests.size(), 6u) << "missing ports get no RTS request";

    for (emu::Emulator* port : {&silent, &emulator}) {
        SCOPED_TRACE(port->Path());
        auto states = rts.For(port->Path());
        ASSERT_EQ(states.size(), 3u);
        EXPECT_FALSE(states[0].on) << "opened with RTS off";
        EXPECT_TRUE(states[1].on);
        EXPECT_FALSE(states[2].on) << "RTS is off when the search ends";
        // Measured from RTS on to RTS off. The upper limit is loose to allow for a busy machine.
        long long pulse = MsBetween(states[1].at, states[2].at);
        EXPECT_GE(pulse, 49);
        EXPECT_LT(pulse, 1000);
        ASSERT_FALSE(port->Frames().empty());
        EXPECT_EQ(port->Frames()[0].frame, PollFrame);
        // Runs from the end of the pulse to the arrival of the poll at the emulator.
        long long wait = MsBetween(states[2].at, port->Frames()[0].at);
        EXPECT_GE(wait, 1999);
        EXPECT_LT(wait, 3500);
    }
}

// A port that does not open costs a plain 300 ms sleep: no timer or posted event runs in it.
TEST_F(DeviceSearchTest, MissingPortsCostPlainSleepsThatHandleNoMessages) {
    MapPorts({});
    CreateConsole();
    for (QPushButton* button : {form->BtnResetHard, form->BtnResetSoft}) {
        SCOPED_TRACE(button->text().toStdString());
        bool timerRan = false;
        bool postedRan = false;
        // Due at once, so any event handling during the search would run it. The flags are locals
        // captured by reference, and processEvents below has to run both callbacks before the
        // flags go out of scope.
        QTimer::singleShot(0, form, [&] { timerRan = true; });
        QMetaObject::invokeMethod(
            form, [&] { postedRan = true; }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        button->click();
        qint64 elapsed = clock.elapsed();
        // Four missing ports at 300 ms each make 1,200 ms.
        EXPECT_GE(elapsed, 1199);
        EXPECT_LT(elapsed, 3000);
        EXPECT_FALSE(timerRan);
        EXPECT_FALSE(postedRan);
        QApplication::processEvents();
        EXPECT_TRUE(timerRan && postedRan) << "both were pending all along";
    }
    // One box from the start-up search and one from each button.
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>(3, "BV wasn't found!"));
}

// A silent validator's port is closed again, so the next search can open it.
TEST_F(DeviceSearchTest, PortSilentInOneBusResetIsFoundByTheNext) {
    StartConsole();
    emulator.SetSilent(true);
    form->BtnResetHard->click();
    ASSERT_EQ(form->PortHandle, nullptr);
    emulator.SetSilent(false);
    // Drops the failed search's lines, so the log below shows the second search alone.
    ClearLog();
    form->BtnResetHard->click();
    EXPECT_NE(form->PortHandle, nullptr);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{Sep, Sep, "BV has been found at COM1!", Sep, "* Idling"}));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"BV wasn't found!"});
}

TEST_F(DeviceSearchTest, ProgressShowsEachPortTriedAndReturnsToZero) {
    StartConsole();
    // Connected after start-up, so that search's positions are not recorded.
    TrackProgress();
    emulator.SetSilent(true);
    form->BtnResetHard->click();
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(ranges, (std::vector<int>{8, 8, 8, 8, 8})) << "the bus search fills half the bar";
    // Also the precondition for the next part: without a port the soft reset searches.
    EXPECT_EQ(form->PortHandle, nullptr);

    progress.clear();
    ranges.clear();
    form->BtnResetSoft->click();
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 0}));
    // Four ports against a maximum of 4, so the soft reset's search fills the whole bar.
    EXPECT_EQ(ranges, (std::vector<int>{4, 4, 4, 4, 4}));
}

TEST_F(DeviceSearchTest, NoValidatorShowsOneBoxAtStartUp) {
    MapPorts({});
    // Installed before CreateConsole because the box appears during start-up, when the main form
    // exists but is still hidden.
    dialogs.onBox = [this](const platform::BoxRequest&) {
        EXPECT_TRUE(MainForm != nullptr && !MainForm->isVisible());
    };
    CreateConsole();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "BV wasn't found!");
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, std::vector<platform::BoxButton>{platform::BoxButton::Yes});
    EXPECT_EQ(form->PortHandle, nullptr);
    EXPECT_TRUE(Log().empty()) << "ports that do not open log nothing";
}

TEST_F(DeviceSearchTest, BusResetClosesTheOpenPortAndSearchesFromCom1) {
    StartConsole();
    form->BtnResetHard->click();
    ASSERT_NE(form->PortHandle, nullptr) << "the port must be closed before it is opened again";
    EXPECT_EQ(Log(),
              (std::vector<std::string>{Sep, Sep, "BV has been found at COM1!", Sep, "* Idling"}));
    // One poll from the search and one from the single poll after it.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PollFrame, PollFrame}));
}

TEST_F(DeviceSearchTest, ResetWithPortOpenLogsSeparatorOnly) {
    StartConsole();
    form->BtnResetSoft->click();
    EXPECT_EQ(Sent(), std::vector<Bytes>{ResetFrame});
    // The ACK reply's byte 0x00 equals LastState 0, so SendCommand adds nothing itself.
    EXPECT_EQ(Log(), std::vector<std::string>{Sep});

    ClearLog();
    // With the port open a time-out is reported and no search begins, so the handle stays as it
    // was.
    emulator.QueueReply(cmdReset, Reply::None());
    HANDLE before = form->PortHandle;
    form->BtnResetSoft->click();
    EXPECT_EQ(Log(), (std::vector<std::string>{Sep, "Time-out!"}));
    EXPECT_EQ(form->PortHandle, before) << "a failed reset keeps the port";
    EXPECT_TRUE(form->BtnResetSoft->isEnabled());
}

TEST_F(DeviceSearchTest, ResetWithoutPortSearchesWithTheResetCommand) {
    StartConsole();
    DropPort();
    QElapsedTimer clock;
    clock.start();
    form->BtnResetSoft->click();
    // A bus search would spend at least 2,050 ms on this port.
    EXPECT_LT(clock.elapsed(), 1500) << "no RTS pulse and no 2-second wait";
    ASSERT_NE(form->PortHandle, nullptr);
    EXPECT_EQ(Sent(), std::vector<Bytes>{ResetFrame}) << "no single poll afterwards";
    // Unlike after a bus search, there is no second separator and no "* Idling" line.
    EXPECT_EQ(Log(), (std::vector<std::string>{Sep, "BV has been found at COM1!",
                                               "The Reset-soft is executed successfully!"}));
}

TEST_F(DeviceSearchTest, InvalidCommandReplyToResetCountsAsNoAnswer) {
    StartConsole();
    DropPort();
    // The reply is well formed, but the search must treat it like silence, go on and end with the
    // not-found box.
    emulator.QueueReply(cmdReset, Reply::InvalidCommand());
    form->BtnResetSoft->click();
    EXPECT_EQ(form->PortHandle, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{Sep, "Invalid command!"}));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"BV wasn't found!"});
}

// An echoed request passes the CRC check, and its command byte sits where a reply has its first
// data byte. For the poll that is 0x33, for the reset 0x30, which reads as invalid command.
TEST_F(DeviceSearchTest, LoopbackPassesTheBusSearchButNotTheSoftReset) {
    StartConsole();
    emulator.SetEcho(true);
    form->BtnResetHard->click();
    EXPECT_NE(form->PortHandle, nullptr) << "the echoed poll is a well-formed reply";

    DropPort();
    dialogs.boxes.clear();
    form->BtnResetSoft->click();
    EXPECT_EQ(form->PortHandle, nullptr) << "the echoed reset is the invalid-command reply";
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"BV wasn't found!"});
}

TEST_F(DeviceSearchTest, SearchesUseTheChosenBaudRate) {
    StartConsole();
    EXPECT_EQ(emulator.LineBaud(), 9600) << "start-up always searches at 9600";
    form->CmbBoxRate->setCurrentIndex(1);
    form->BtnResetHard->click();
    ASSERT_NE(form->PortHandle, nullptr);
    EXPECT_EQ(emulator.LineBaud(), 19200);
    DropPort();
    form->CmbBoxRate->setCurrentIndex(0);
    // Moves away and back, so the soft reset must use the latest choice, item 1.
    form->CmbBoxRate->setCurrentIndex(1);
    form->BtnResetSoft->click();
    EXPECT_EQ(emulator.LineBaud(), 19200);

    // An edit text that names no item is no item 0.
    DropPort();
    form->CmbBoxRate->setCurrentIndex(0);
    form->BtnResetSoft->click();
    // Confirms 9600 first, so the 19200 expected below cannot be left over from an earlier search.
    ASSERT_EQ(emulator.LineBaud(), 9600);
    DropPort();
    form->CmbBoxRate->setEditText("96");
    form->BtnResetSoft->click();
    // Item 0 gives 9600; the text "96" matches no item and ends up at 19200, as item 1 does.
    EXPECT_EQ(emulator.LineBaud(), 19200);
}

TEST_F(DeviceSearchTest, ClickDuringAnExchangeIsDropped) {
    StartConsole();
    // The 250 ms delay keeps the exchange open when the timer clicks Poll at 50 ms.
    emulator.QueueReply(cmdReset, Reply::Frame({0x00}, emu::milliseconds(250)));
    QTimer::singleShot(50, form, [this] { form->BtnPoll->click(); });
    form->BtnResetSoft->click();
    EXPECT_EQ(Sent(), std::vector<Bytes>{ResetFrame}) << "the poll click must send nothing";
    EXPECT_EQ(Log(), std::vector<std::string>{Sep});
    EXPECT_FALSE(form->DeviceBusy);
    // Once the exchange is over the button works again.
    form->BtnPoll->click();
    // The reset and this poll. A click that had been queued instead of dropped would make it
    // three.
    EXPECT_EQ(Sent().size(), 2u);
}

} // namespace
