// The ACK button and the locking of the command controls.
#include "tests/support/ConsoleFixture.h"

#include "platform/WinComm.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QWidget>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
// The separator line that comes before a dumped request in the log.
const std::string Sep(34, '=');
// The third byte gives the whole length, 6; the last two bytes are the CRC.
const emu::Bytes AckFrame = {0x02, 0x03, 0x06, 0x00, 0xC2, 0x82};

class Ack : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    // Lets the emulator's answer, if any, reach the window.
    void Settle(int ms) {
        // Events are processed while waiting, because a plain sleep would keep the window from
        // handling anything that arrives. Each pass is given at most 10 ms, so the end of the wait
        // is noticed soon.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(Ack, NoPortShowsItsBoxAndWritesNothing) {
    CloseHandle(form->PortHandle);
    // The handle is cleared after closing, so the form sees that there is no port rather than a
    // stale handle.
    form->PortHandle = nullptr;
    // Message display is on, so the empty log at the end shows that the missing port stops the
    // request before it is dumped.
    form->CheckBox1->setChecked(true);
    form->Button2Click(form->Button2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Execute search and reset of the BV");
    EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, std::vector{platform::BoxButton::Yes});
    // This waits for something that must not happen, so a passing run spends the full 300 ms here.
    EXPECT_FALSE(emulator.WaitForFrames(1, emu::milliseconds(300)));
    EXPECT_TRUE(Log().empty());
}

TEST_F(Ack, WritesTheFrameAndLogsNothingWithoutShowMessages) {
    form->Button2Click(form->Button2);
    // The frame has to have arrived before the sent bytes are compared, hence the ASSERT, which
    // ends the test on a timeout.
    ASSERT_TRUE(emulator.WaitForFrames(1, emu::milliseconds(1000)));
    EXPECT_EQ(Sent(), std::vector<emu::Bytes>{AckFrame});
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Ack, ShowMessagesDumpsTheRequestButNeverAReply) {
    form->CheckBox1->setChecked(true);
    // Even when the validator answers, SendAck reads nothing.
    emulator.QueueReply(cmdAck, emu::Reply::Frame({0x00}));
    form->Button2Click(form->Button2);
    ASSERT_TRUE(emulator.WaitForFrames(1, emu::milliseconds(1000)));
    // Gives the queued reply time to come in. Without the wait the log could be compared before an
    // unwanted reply line had a chance to appear.
    Settle(200);
    EXPECT_EQ(Sent(), std::vector<emu::Bytes>{AckFrame});
    // The dump puts a comma and a blank behind each byte, the last one included.
    EXPECT_EQ(Log(), (Lines{Sep, "-> 02, 03, 06, 00, C2, 82, "}));
}

// Checks EnableControls, whose first argument switches the controls on or off and whose second
// says whether "Stop Poll" follows. BtnStopPoll and BtnViewStatistic are in neither list below,
// because each has a rule of its own and is tested by name. A new control belongs in one of the
// lists or in such a test.
class Locking : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    std::vector<QWidget*> Locked() const {
        return {form->EditEnBillByte1,   form->EditEnBillByte2,
                form->EditEnBillByte3,   form->EditEscBillByte1,
                form->EditEscBillByte2,  form->EditEscBillByte3,
                form->EditSecurityByte1, form->EditSecurityByte2,
                form->EditSecurityByte3, form->CmbBoxRate,
                form->BtnDisableBill,    form->BtnDownload,
                form->BtnEnableBill,     form->BtnGetDescription,
                form->BtnGetStatus,      form->BtnHold,
                form->BtnIdentification, form->BtnPoll,
                form->BtnStartPoll,      form->BtnReqStat,
                form->BtnResetSoft,      form->BtnResetHard,
                form->BtnReturn,         form->BtnSetSecurity,
                form->BtnStack,          form->BtnSetParamBarCode,
                form->BtnReqBarCode,     form->BtnExit,
                form->Button1,           form->Button2};
    }
    // Never touched, so they stay usable while the others are locked.
    std::vector<QWidget*> Untouched() const {
        // The group boxes matter here: in Qt a disabled parent disables its children too, so
        // locking a box would lock everything inside it.
        return {form->CmbBoxPoll, form->CmbBoxLenghtBarCode, form->CheckBox1, form->SpBtnAbout,
                form->SpBtnHelp,  form->MemoMessage,         form->GroupBox1, form->GroupBox2,
                form->GroupBox3,  form->ProgBarMain};
    }

    // EXPECT lets the loop run on, so one run names each widget in the wrong state.
    void ExpectLocked(bool locked) {
        for (QWidget* w : Locked())
            EXPECT_EQ(w->isEnabled(), !locked) << w->objectName().toStdString();
    }
    void ExpectUntouchedUsable() {
        for (QWidget* w : Untouched())
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
};

TEST_F(Locking, LockForThePollingLoopLeavesStopPollUsable) {
    // The start state is checked first, or a form that began locked would make the next check
    // meaningless.
    ExpectLocked(false);
    form->EnableControls(false, false);
    ExpectLocked(true);
    EXPECT_TRUE(form->BtnStopPoll->isEnabled());
    ExpectUntouchedUsable();

    // "Stop Poll" was never taken, so unlocking without the flag finds it still usable.
    form->EnableControls(true, false);
    ExpectLocked(false);
    EXPECT_TRUE(form->BtnStopPoll->isEnabled());
}

TEST_F(Locking, LockForTheDownloadTakesStopPollToo) {
    form->EnableControls(false, true);
    ExpectLocked(true);
    EXPECT_FALSE(form->BtnStopPoll->isEnabled());
    ExpectUntouchedUsable();

    // Unlocking without the flag leaves "Stop Poll" as it was.
    form->EnableControls(true, false);
    ExpectLocked(false);
    EXPECT_FALSE(form->BtnStopPoll->isEnabled());
    // The flag has to be given on unlocking too before "Stop Poll" comes back.
    form->EnableControls(true, true);
    EXPECT_TRUE(form->BtnStopPoll->isEnabled());
}

TEST_F(Locking, ViewStatisticsKeepsItsOwnState) {
    EXPECT_FALSE(form->BtnViewStatistic->isEnabled()); // as the window defines it
    // Unlocking must not switch on a button that was off; the second half shows that locking does
    // not switch off one that was on.
    form->EnableControls(true, true);
    EXPECT_FALSE(form->BtnViewStatistic->isEnabled());

    form->BtnViewStatistic->setEnabled(true);
    form->EnableControls(false, true);
    EXPECT_TRUE(form->BtnViewStatistic->isEnabled());
}

} // namespace
