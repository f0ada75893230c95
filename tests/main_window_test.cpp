// The main window's life cycle and its log, under the offscreen platform.
#include "core/About.h"
#include "platform/FormFactory.h"
#include "platform/HelpViewer.h"
#include "tests/support/ConsoleFixture.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <stdexcept>

namespace {

// As std::string, to stand in the lists that Log() is compared with.
const std::string Sep = Separator;

// Each test starts with a console of its own, so nothing in the log or the port state carries over
// from one to the next.
class MainWindowTest : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }
};

TEST_F(MainWindowTest, CreateHandlerSetsTheDefaults) {
    EXPECT_EQ(form->CmbBoxPoll->currentText().toStdString(), "Return");
    EXPECT_EQ(form->CmbBoxRate->currentText().toStdString(), "9600");
    EXPECT_EQ(form->CmbBoxLenghtBarCode->currentText().toStdString(), "18 numbers");
    EXPECT_FALSE(form->StopRequest);
    EXPECT_EQ(form->LastState, 0);
    for (const auto& text : form->BillTable)
        EXPECT_TRUE(text.empty());
    // Two banks of 65536 bytes.
    EXPECT_EQ(form->HexImage.size(), 131072u);
    EXPECT_FALSE(form->TimerDelay->isActive());
    EXPECT_FALSE(form->TimerComPort->isActive());
}

TEST_F(MainWindowTest, LogKeepsAtMost101Lines) {
    for (int i = 0; i < 100; ++i)
        form->AddMessage("line " + std::to_string(i));
    EXPECT_EQ(form->CountLogLines(), 100);
    form->AddMessage("line 100");
    EXPECT_EQ(form->CountLogLines(), 101);
    EXPECT_EQ(Log().front(), "line 0");
    form->AddMessage("line 101");
    EXPECT_EQ(form->CountLogLines(), 101);
    EXPECT_EQ(Log().front(), "line 1");
    EXPECT_EQ(Log().back(), "line 101");
}

TEST_F(MainWindowTest, WrappedTextCountsEachShownLineAndLosesOnlyItsFirst) {
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide += "word" + std::to_string(i) + " ";
    form->AddMessage(wide);
    // Counts shown lines, not texts: the one text above gives as many as it wraps into.
    int wrapped = form->CountLogLines();
    // Without a wrap the rest of the test would prove nothing.
    ASSERT_GE(wrapped, 2) << "the text should wrap in the log's width";
    // Fills up with one-line texts until exactly 101 lines are shown, so that the next text must
    // push one out.
    for (int i = wrapped; i < 101; ++i)
        form->AddMessage("x");
    ASSERT_EQ(form->CountLogLines(), 101);
    form->AddMessage("last");
    EXPECT_EQ(form->CountLogLines(), 101);
    // Log() gives whole texts: the wide one, 101 - wrapped times "x", and "last". With wrapped = 3
    // that is 1 + 98 + 1 = 100, the same as 102 - 3 + 1.
    auto log = Log();
    // The oldest text lost its first shown line only; its rest is still there.
    EXPECT_EQ(log.size(), 102u - wrapped + 1);
    EXPECT_NE(log.front().find("word29"), std::string::npos);
    // "word0 " stood on the first shown line, the one that was dropped.
    EXPECT_EQ(log.front().find("word0 "), std::string::npos);
}

// An empty text is a line of its own, also as the log's first.
TEST_F(MainWindowTest, EmptyTextAddsALineAlsoToAnEmptyLog) {
    form->AddMessage("");
    EXPECT_EQ(form->CountLogLines(), 1);
    // One empty text, which is not the same as an empty log.
    EXPECT_EQ(Log(), std::vector<std::string>{""});
    form->AddMessage("next");
    EXPECT_EQ(form->CountLogLines(), 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "next"}));

    // A text cut at its zero to nothing counts the same; a cleared log is empty again.
    ClearLog();
    EXPECT_EQ(form->CountLogLines(), 0);
    // The length is given because a plain literal would end at its leading zero: one zero and six
    // letters make 7.
    form->AddMessage(std::string("\0hidden", 7));
    form->AddMessage("");
    form->AddMessage(Separator);
    EXPECT_EQ(Log(), (std::vector<std::string>{"", "", Sep}));
    EXPECT_EQ(form->CountLogLines(), 3);
}

// A separator wider than the log would wrap, count as two lines and take room from the messages.
TEST_F(MainWindowTest, SeparatorFitsOneShownLine) {
    form->AddMessage(Separator);
    EXPECT_EQ(form->CountLogLines(), 1);
}

TEST_F(MainWindowTest, LogCutsAtZeroAndShowsLatin1) {
    form->AddMessage(std::string("ab\0cd", 5));
    // The Latin-1 codes of the two letters expected below. They are no valid UTF-8, so a
    // conversion from UTF-8 would not give these letters.
    form->AddMessage("\xE9\xFC");
    auto log = Log();
    // Stops the test before the index below could reach past the end.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "ab");
    EXPECT_EQ(form->MemoMessage->document()->lastBlock().text(), QString::fromUtf8("éü"));
}

TEST_F(MainWindowTest, CloseQuestionCancelKeepsEverything) {
    form->show();
    // click() runs the handler at once, so the answer must be waiting before it.
    dialogs.answers.push_back(platform::BoxButton::Cancel);
    form->BtnExit->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const auto& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "Close the programm?");
    EXPECT_EQ(box.kind, platform::BoxKind::Warning);
    EXPECT_EQ(box.buttons, (std::vector<platform::BoxButton>{platform::BoxButton::Ok,
                                                             platform::BoxButton::Cancel}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->StopRequest);
    // The port stays open: cancelling must leave the console able to go on working.
    EXPECT_NE(form->PortHandle, nullptr);
}

TEST_F(MainWindowTest, CloseQuestionOkClosesAndDestroyClosesThePort) {
    form->show();
    bool closed = false;
    // Connected before the close, since the signal comes during it.
    QObject::connect(form, &TMainForm::Closed, [&] { closed = true; });
    dialogs.answers.push_back(platform::BoxButton::Ok);
    form->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(form->StopRequest);
    EXPECT_FALSE(form->isVisible());
    // Called directly, so that the port's release can be checked while the window object still
    // exists.
    form->FormDestroy(form);
    EXPECT_EQ(form->PortHandle, nullptr);
    // The port is free again for another program.
    TComPort probe;
    // OpenPort gives a null handle while another holder has the port, so a handle here shows that
    // it was released.
    HANDLE again = probe.OpenPort('1', 9600);
    EXPECT_NE(again, nullptr);
    // The probe's handle belongs to the test, which must give the port back for the tests that
    // follow.
    CloseHandle(again);
}

// The program's end deletes the window; its destruction frees the port for other programs.
TEST_F(MainWindowTest, DestroyingTheWindowClosesItsPort) {
    TComPort probe;
    // Shows that the port is taken beforehand; otherwise the successful opening below would say
    // nothing about the destruction.
    ASSERT_EQ(probe.OpenPort('1', 9600), nullptr) << "the console holds the port";
    delete form;
    // Both pointers would still lead to the deleted window, so they are cleared before anything
    // can use them again.
    form = nullptr;
    MainForm = nullptr;
    HANDLE again = probe.OpenPort('1', 9600);
    EXPECT_NE(again, nullptr);
    CloseHandle(again);
}

TEST_F(MainWindowTest, DelayWaitsAndKeepsTheWindowWorking) {
    // Fires 50 ms into the wait of 400 ms. Its message can reach the log before Delay returns only
    // if Delay keeps handling events.
    QTimer::singleShot(50, form, [this] { form->AddMessage("during the wait"); });
    QElapsedTimer clock;
    clock.start();
    form->Delay(400);
    qint64 elapsed = clock.elapsed();
    // Leaves 10 ms below the 400 for the timer's accuracy; the upper limit is wide so that a slow
    // machine passes.
    EXPECT_GE(elapsed, 390);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(Log(), std::vector<std::string>{"during the wait"});
    EXPECT_FALSE(form->TimerDelay->isActive());
}

TEST_F(MainWindowTest, AboutBoxShowsTheSameContentEachTime) {
    TDlgAbout* about = nullptr;
    CreateForm(about);
    // The button's handler works with this global pointer, so it must be set before the click.
    DlgAbout = about;
    // Twice, so that a box that was closed once must open again with its texts unchanged.
    for (int i = 0; i < 2; ++i) {
        // Set before the click, so that the close comes while the box is open; without it nobody
        // would close the box.
        QTimer::singleShot(20, about, [about] { about->close(); });
        form->SpBtnAbout->click();
        EXPECT_EQ(about->Label1->text().toStdString(), "VALIX Controller");
        EXPECT_EQ(about->Label2->text().toStdString(), "Version 2.19");
        EXPECT_FALSE(about->isVisible());
    }
    // Cleared before the deletion, so that the global pointer never leads to a deleted box.
    DlgAbout = nullptr;
    delete about;
}

TEST_F(MainWindowTest, HelpButtonShowsTheHelpFile) {
    form->SpBtnHelp->click();
    // The help file is installed beside the test programs.
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    QPlainTextEdit* viewer = platform::HelpViewer::Instance().Window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_TRUE(viewer->toPlainText().contains("Bus Reset"));
    // Hidden first, so that the last check below shows that a missing file does not bring the
    // viewer up.
    viewer->hide();

    platform::HelpViewer::Instance().ShowFile("NO-SUCH-FILE.HLP");
    // The failure is told in a box that names the file.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("NO-SUCH-FILE.HLP"), std::string::npos);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(MainWindowTest, F1ShowsTheHelpFileAsTheHelpButtonDoes) {
    form->show();
    form->activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the window does not become
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // The key goes to an edit field, not to the window itself: F1 must work wherever the focus is.
    form->EditEnBillByte1->setFocus();
    QTest::keyClick(form->EditEnBillByte1, Qt::Key_F1);
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    QPlainTextEdit* viewer = platform::HelpViewer::Instance().Window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "VALIX.HLP");
    EXPECT_TRUE(viewer->toPlainText().contains("Bus Reset"));
}

// The window's font is set in pixels, and its controls take it.
TEST_F(MainWindowTest, WindowFontHasAnElevenPixelHeight) {
    // Qt gives -1 here for a font whose size was set in points, so this also proves the unit.
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->BtnPoll->font().pixelSize(), 11);
    EXPECT_EQ(form->CheckBox1->font().pixelSize(), 11);
}

TEST_F(MainWindowTest, ExceptionInAHandlerIsShownAndTheWindowGoesOn) {
    CloseHandle(form->PortHandle);
    // Cleared together with the close, so that the poll finds no port and the old handle is not
    // closed a second time.
    form->PortHandle = nullptr;
    bool thrown = false;
    // The box that the poll shows for a closed port throws, as a failing platform call would.
    dialogs.onBox = [&](const platform::BoxRequest&) {
        if (!thrown) {
            // Set before the throw, so that only the first box fails. The box that then reports
            // the exception also comes through here and must get past.
            thrown = true;
            throw std::runtime_error("platform failure");
        }
    };
    form->BtnPoll->click();
    // The poll's own box, recorded although it threw, and the one with the exception's text.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "platform failure");
    // The exception cut the poll short; a busy flag left set would keep the console from further
    // work.
    EXPECT_FALSE(form->DeviceBusy);
    // The callback refers to the local variable thrown, so it must not outlive this test.
    dialogs.onBox = nullptr;
    form->BtnPoll->click();
    EXPECT_EQ(dialogs.boxes.size(), 3u) << "the button works again";
}

} // namespace
