// The polling loop and the windows around it: the close question confirmed while it runs,
// and a modal window opened from inside it.
#include "commands/StatusTables.h"
#include "core/About.h"
#include "platform/FormFactory.h"
#include "tests/support/PollingScript.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class PollingLoopWindows : public PollingFixture {
  protected:
    // Runs `action` on the window during the poll numbered `at` (from 1).
    void OnPoll(int at, std::function<void()> action) {
        emulator.OnRequest(
            [this, at, action, n = std::make_shared<std::atomic<int>>(0)](const emu::Bytes& frame) {
                if (frame == PollFrame && ++*n == at)
                    PostToWindow(form, action);
            });
    }

    // Clicks "Start Poll" inside the application's message loop, as the program runs it, with
    // the window's closing ending that loop, and the close question answered OK. A loop that
    // ignores the close is ended by a watchdog, so that the test fails, not hangs. Then the
    // window has asked once, taken the stop and stays as the loop left it: locked.
    void StartAndCloseInTheMessageLoop() {
        dialogs.answers.push_back(platform::BoxButton::Ok);
        QObject::connect(form, &TMainForm::Closed, qApp, &QApplication::quit);
        bool overran = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            overran = true;
            form->PollActive = false;
            QApplication::quit();
        });
        watchdog.start(10000);
        QTimer::singleShot(0, form->BtnStartPoll, &QAbstractButton::click);
        QApplication::exec();
        watchdog.stop();
        emulator.OnRequest(nullptr);

        EXPECT_FALSE(overran);
        EXPECT_EQ(dialogs.Texts(), Names{"Close the programm?"});
        EXPECT_TRUE(form->StopRequest);
        EXPECT_FALSE(form->BtnStartPoll->isEnabled());
        EXPECT_FALSE(form->BtnExit->isEnabled());
    }

    std::size_t Polls() const {
        std::size_t n = 0;
        for (const auto& f : Sent())
            n += f == PollFrame;
        return n;
    }
};

// As the program runs it: the loop inside the application's message loop, the window's
// closing ends that loop, and the window is destroyed afterwards.
TEST_F(PollingLoopWindows, ConfirmedCloseEndsTheLoopAfterItsCycleAndTheProgramEnds) {
    form->CmbBoxPoll->setCurrentIndex(1); // "Stack"
    emulator.SetPollStatus(stEscrow, 2);
    form->show();
    OnPoll(3, [this] { form->close(); });
    StartAndCloseInTheMessageLoop();

    EXPECT_FALSE(form->isVisible());
    // The third cycle ran to its end, reaction included; no poll came after it.
    const Names cycle{"Poll", "Ack", "Stack"};
    Names expected{"Reset"};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(FrameNames(Sent()), expected);

    delete form;
    form = nullptr;
    MainForm = nullptr;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(FrameNames(Sent()), expected);
}

// The close confirmed while the start's reset waits for its reply: the loop returns at the
// start of its first cycle, before any poll, and leaves the window locked.
TEST_F(PollingLoopWindows, CloseConfirmedDuringTheStartResetSendsNoPoll) {
    emulator.QueueReply(cmdReset, emu::Reply::Frame({0x00}, emu::milliseconds(150)));
    form->show();
    emulator.OnRequest([this](const emu::Bytes& frame) {
        if (FrameName(frame) == "Reset")
            PostToWindow(form, [this] { form->close(); });
        // A loop that polls in spite of the close is ended here, so that the test fails, not
        // hangs.
        if (frame == PollFrame)
            PostToWindow(form, [this] { form->PollActive = false; });
    });

    StartAndCloseInTheMessageLoop();

    EXPECT_FALSE(emulator.WaitForFrames(2, emu::milliseconds(300)));
    EXPECT_EQ(FrameNames(Sent()), Names{"Reset"});
}

TEST_F(PollingLoopWindows, ModalWindowFromInsideTheLoopHoldsIt) {
    TDlgAbout* about = nullptr;
    CreateForm(about, form);
    DlgAbout = about;
    emu::Clock::time_point opened{}, closed{};
    const auto openAbout = [&](TMainForm& f) {
        QTimer::singleShot(400, about, [&] {
            closed = emu::Clock::now();
            about->close();
        });
        opened = emu::Clock::now();
        f.SpBtnAbout->click();
    };
    RunPolls({{stIdling}, {stIdling, {}, nullptr, openAbout}, {stIdling}, {stIdling}});
    DlgAbout = nullptr;
    delete about;

    ASSERT_NE(closed, emu::Clock::time_point{}) << "the about box was not shown";
    EXPECT_GE(closed - opened, emu::milliseconds(390));
    for (const auto& f : emulator.Frames())
        EXPECT_FALSE(f.at > opened && f.at < closed) << FrameName(f.frame) << " while it was open";
    EXPECT_EQ(Polls(), 4u);
}

} // namespace
