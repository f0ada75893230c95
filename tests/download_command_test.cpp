// The "Download" button: every way out, each with the controls enabled again and the file
// closed.
#include "tests/support/ConsoleFixture.h"
#include "tests/support/HexFiles.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
const std::string Sep(34, '=');
// The third byte is the length of the whole frame: 6 here, 7 for CheckMode. The byte after 0x50 in
// CheckMode, 0x00, is the request number that QueueDownloadReply takes below.
const emu::Bytes DownloadCommandFrame = {0x02, 0x03, 0x06, 0x50, 0x47, 0xD0};
const emu::Bytes CheckMode = {0x02, 0x03, 0x07, 0x50, 0x00, 0xB7, 0x6C};
// Two data records far apart, 16 bytes from 0x0000 and 5 from 0x0300, so that a good download
// needs two separate blocks.
const std::string GoodFile = HexData(0x0000, Counting(16)) + HexData(0x0300, Counting(5)) + HexEnd;

// True while some other holder has the file open through a file stream (or a lock).
bool Held(const std::string& path) {
    // A separate open is needed: flock locks belong to the open file, not to the process, so this
    // one conflicts even with a lock that the program under test holds in the same process. If the
    // probe does get the lock, the close gives it up again. A file that does not open counts as
    // not held.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

class DownloadCommand : public ConsoleFixture {
  protected:
    void SetUp() override {
        StartConsole();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/valix-download-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        ConsoleFixture::TearDown();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Binary mode keeps the text byte for byte. The temporary stream is closed at the end of its
    // statement, so the file is complete before its path is returned.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Through the button's binding, as the operator clicks it.
    void Click(std::optional<std::string> file = std::nullopt) {
        // The dialog's answer must be queued before the click, because the click returns only
        // after the button's handler has run through. The time taken therefore covers the whole
        // command, its waits included.
        dialogs.files.push_back(file);
        QElapsedTimer timer;
        timer.start();
        form->BtnDownload->click();
        tookMs = timer.elapsed();
    }

    // Unlocked and Locked each ask for the same four controls together, so they are not opposites:
    // with some enabled and some not, both are false and either expectation fails.
    bool Unlocked() const {
        return form->BtnDownload->isEnabled() && form->Button1->isEnabled() &&
               form->BtnExit->isEnabled() && form->BtnStopPoll->isEnabled();
    }
    bool Locked() const {
        return !form->BtnDownload->isEnabled() && !form->Button1->isEnabled() &&
               !form->BtnExit->isEnabled() && !form->BtnStopPoll->isEnabled();
    }

    // The log up to the mode check, on every way that gets that far.
    Lines InDownloadMode() const {
        return {Sep, "The Download-command is executed", "Download mode"};
    }
    std::vector<emu::Bytes> UpToModeCheck() const { return {DownloadCommandFrame, CheckMode}; }

    std::string dir;
    qint64 tookMs = 0;
};

TEST_F(DownloadCommand, WithoutPortOnlyTheSearchBox) {
    CloseHandle(form->PortHandle);
    form->PortHandle = nullptr;
    Click();
    EXPECT_EQ(dialogs.Texts(), Lines{"Execute search and reset of the BV!"});
    EXPECT_TRUE(Log().empty());
    // The port is tested first, so the operator is not asked for a file that could not be sent.
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_TRUE(Unlocked());
}

// Silence ends the command after a single frame: it is not repeated, and no mode check follows.
TEST_F(DownloadCommand, NoAnswerToTheDownloadCommand) {
    emulator.QueueReply(cmdDownload, emu::Reply::None());
    Click();
    EXPECT_EQ(Log(), (Lines{Sep, "Time-out!"}));
    EXPECT_EQ(Sent(), std::vector<emu::Bytes>{DownloadCommandFrame});
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_TRUE(Unlocked());
}

TEST_F(DownloadCommand, ModeCheckFailsWithoutAGoodAnswer) {
    const struct {
        const char* what;
        emu::Reply reply;
        // The shortest time the click may take, 0 for no lower limit. The silent case adds up to
        // 400 + 500 = 900 ms; 880 leaves 20 ms for timer rounding.
        qint64 atLeastMs;
    } cases[] = {
        // 400 ms in download mode, then 500 ms for the answer.
        {"no answer", emu::Reply::None(), 880},
        {"invalid command", emu::Reply::InvalidCommand(), 0},
        // A good frame but for its Sync.
        {"other Sync", emu::Reply::Raw({0x03, 0x03, 0x06, 0x00, 0x79, 0x9E}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        emulator.ClearFrames();
        // The download command itself has no scripted reply here, so just the answer to the mode
        // check differs between the cases.
        emulator.QueueDownloadReply(0x00, c.reply);
        Click();
        EXPECT_EQ(Log(), (Lines{Sep, "The Download-command is executed",
                                "The ERROR exchange in Download mode"}));
        EXPECT_EQ(Sent(), UpToModeCheck());
        EXPECT_GE(tookMs, c.atLeastMs);
        EXPECT_TRUE(dialogs.openRequests.empty());
        EXPECT_TRUE(Unlocked());
    }
}

TEST_F(DownloadCommand, AnswersAroundTheirLimits) {
    // 500 ms for the command and for the check; inside at 80 %, past at 130 %.
    const struct {
        const char* what;
        bool check;
        std::chrono::milliseconds delay;
        Lines log;
        // The number of frames sent: 1 when the command timed out and the mode check was never
        // reached, otherwise 2.
        std::size_t sent;
    } cases[] = {
        {"command inside", false, 400ms, InDownloadMode(), 2},
        {"command past", false, 650ms, {Sep, "Time-out!"}, 1},
        {"check inside", true, 400ms, InDownloadMode(), 2},
        {"check past",
         true,
         650ms,
         {Sep, "The Download-command is executed", "The ERROR exchange in Download mode"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        emulator.ClearFrames();
        // The delay goes to one of the two answers, so each limit is tested by itself.
        if (c.check)
            emulator.QueueDownloadReply(0x00, emu::Reply::Frame({0x00}, c.delay));
        else
            emulator.QueueReply(cmdDownload, emu::Reply::Frame({0x00}, c.delay));
        Click();
        EXPECT_EQ(Log(), c.log);
        // An answer after 650 ms comes when the program has already given up at 500; it has to be
        // out before the next case clears the log and the frames.
        ASSERT_TRUE(emulator.WaitForLastAnswer(2000ms));
        EXPECT_EQ(Sent().size(), c.sent);
        EXPECT_TRUE(Unlocked());
    }
}

// The 400 ms in download mode handle messages: a zero-time timer and a posted event, started
// as the command's line is logged, run before the check goes out.
TEST_F(DownloadCommand, WaitBeforeTheCheckHandlesMessages) {
    // Slot 0 belongs to the timer and slot 1 to the posted event.
    bool ran[2] = {};
    bool checkOut[2] = {};
    bool armed = false;
    QObject scope; // ends every connection and pending call below with the test
    QObject::connect(form->MemoMessage, &QPlainTextEdit::textChanged, &scope, [&] {
        // Later log lines change the text as well; armed makes sure that the two calls are started
        // once.
        if (armed || Log().empty() || Log().back() != "The Download-command is executed")
            return;
        armed = true;
        const auto record = [&](int k) {
            ran[k] = true;
            // Frame 1 is the command and frame 2 would be the check. The wait gives a check
            // already sent time to reach the emulator, so a false result means that it had not
            // gone out. Both waits together take at most 300 ms, less than the 400 ms pause.
            checkOut[k] = emulator.WaitForFrames(2, 150ms);
        };
        QTimer::singleShot(0, &scope, [record] { record(0); });
        QMetaObject::invokeMethod(
            &scope, [record] { record(1); }, Qt::QueuedConnection);
    });
    Click();
    EXPECT_EQ(Log(), InDownloadMode());
    EXPECT_TRUE(ran[0] && ran[1]);
    // Together with the line above, this shows that the messages were handled inside the pause and
    // not after the check.
    EXPECT_FALSE(checkOut[0] || checkOut[1]);
}

TEST_F(DownloadCommand, CancelledDialogOrEmptyName) {
    bool lockedMeanwhile = false;
    // Runs while the dialog is open, the one moment at which the locked controls can be seen from
    // here.
    dialogs.onOpen = [&] { lockedMeanwhile = Locked(); };
    for (const std::optional<std::string>& choice :
         {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        SCOPED_TRACE(choice ? "empty name" : "cancelled");
        ClearLog();
        emulator.ClearFrames();
        dialogs.openRequests.clear();
        // Reset for each choice, or the second could pass on the result of the first.
        lockedMeanwhile = false;
        Click(choice);
        EXPECT_EQ(Log(), InDownloadMode());
        EXPECT_EQ(Sent(), UpToModeCheck());
        EXPECT_EQ(dialogs.openRequests, Lines{"|HEX-Files(*.hex)|*.hex"});
        EXPECT_TRUE(lockedMeanwhile);
        EXPECT_TRUE(Unlocked());
        // Choosing no file is not an error: no box and no further log line, and the controls come
        // back.
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// Three different reasons to fail: the file does not exist, it is a directory rather than a
// regular file, or it is locked by another holder. All must end in the same message.
TEST_F(DownloadCommand, FileThatCannotBeOpenedShowsTheOpenError) {
    const std::string locked = File("locked.hex", GoodFile);
    const int holder = ::open(locked.c_str(), O_RDONLY);
    // A shared lock is enough, since the stream asks for an exclusive one, which conflicts with
    // any other lock.
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
    ::mkdir((dir + "/folder.hex").c_str(), 0700);
    for (const std::string& path : {dir + "/missing.hex", dir + "/folder.hex", locked}) {
        SCOPED_TRACE(path);
        ClearLog();
        emulator.ClearFrames();
        dialogs.boxes.clear();
        bool unlockedAtTheBox = false;
        // The state is taken as the box appears. After the click it would be too late to tell
        // whether the controls came back before or after the message.
        dialogs.onBox = [&](const platform::BoxRequest&) { unlockedAtTheBox = Unlocked(); };
        Click(path);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Cannot open file " + path);
        EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
        EXPECT_TRUE(unlockedAtTheBox) << "the controls come back before the error is shown";
        EXPECT_EQ(Log(), InDownloadMode());
        // The command and the mode check make two frames; a third would mean that the download
        // went on without a file.
        EXPECT_FALSE(emulator.WaitForFrames(3, 200ms));
        EXPECT_TRUE(Unlocked());
    }
    ::close(holder);
}

TEST_F(DownloadCommand, NameWithoutTheHexEndingShowsThePlainBox) {
    // The ending is not compared regardless of case: "image.Hex" is refused here, while
    // "image.HEX" and "image.hex" are accepted in the tests below.
    for (const std::string name : {"image.txt", "image.Hex"}) {
        SCOPED_TRACE(name);
        const std::string path = File(name, GoodFile);
        ClearLog();
        emulator.ClearFrames();
        dialogs.boxes.clear();
        bool heldAtTheBox = false;
        bool lockedAtTheBox = false;
        // Unlike the open error, this box comes up while the controls are still locked and the
        // file is still open.
        dialogs.onBox = [&](const platform::BoxRequest&) {
            heldAtTheBox = Held(path);
            lockedAtTheBox = Locked();
        };
        Click(path);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "ERROR");
        EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Plain);
        EXPECT_EQ(dialogs.boxes[0].buttons, std::vector{platform::BoxButton::Ok});
        EXPECT_TRUE(heldAtTheBox) << "the file is opened before its name is tested";
        EXPECT_TRUE(lockedAtTheBox);
        EXPECT_FALSE(Held(path)) << "closed afterwards";
        EXPECT_EQ(Log(), InDownloadMode());
        EXPECT_EQ(Sent(), UpToModeCheck());
        EXPECT_TRUE(Unlocked());
    }
}

TEST_F(DownloadCommand, FileFailingTheCheckSendsNothing) {
    std::string text = GoodFile;
    text[text.find('\n') - 1] ^= 0x01; // the first record's checksum one off
    const std::string path = File("bad.hex", text);
    Click(path);
    Lines expected = InDownloadMode();
    expected.push_back("ERROR HEX-FILE!!!");
    EXPECT_EQ(Log(), expected);
    // Waits before the frames are compared, so that a stray third frame has time to arrive and be
    // noticed.
    EXPECT_FALSE(emulator.WaitForFrames(3, 300ms));
    EXPECT_EQ(Sent(), UpToModeCheck());
    EXPECT_FALSE(Held(path));
    // A file under 1,000 bytes gives the check a maximum of 0: an empty bar, not the bar's
    // busy animation (a range of 0 to 0).
    EXPECT_EQ(form->ProgBarMain->value(), 0);
    EXPECT_GT(form->ProgBarMain->maximum(), 0);
    EXPECT_TRUE(Unlocked());
}

TEST_F(DownloadCommand, GoodDownloadLogsEachStage) {
    const std::string path = File("image.HEX", GoodFile);
    Click(path);
    Lines expected = InDownloadMode();
    expected.insert(expected.end(), {"HEX-FILE - OK!", "Preparation data...", "** OK.",
                                     "Programming data to BV...", "Proramming - OK!"});
    EXPECT_EQ(Log(), expected);
    EXPECT_TRUE(emulator.Memory() == form->HexImage);
    // The file fills 0x0000 to 0x000F and 0x0300 to 0x0304. The two addresses show that the empty
    // stretch between them is not sent.
    EXPECT_EQ(emulator.BlockAddresses(), (std::vector<std::uint32_t>{0x0000, 0x0300}));
    EXPECT_EQ(form->ProgBarMain->value(), 0);
    EXPECT_FALSE(Held(path));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(Unlocked());
}

// These downloads pass the file check and fail later. In the short record the count is 04, but the
// data is only 00 12 34. Its checksum still fits: 04 + 03 + 00 + 00 + 00 + 12 + 34 is 4D in hex,
// and 4D + B3 is 100, whose low byte is 0.
TEST_F(DownloadCommand, FailedDownloadLogsItsResult) {
    const struct {
        const char* what;
        std::string file;
        int refusals;
        const char* line;
    } cases[] = {
        {"four refusals", GoodFile, 4, "ERROR exchange with BV!!!"},
        // Passes the check, which does not look at record types, but has no end record.
        {"no end record", HexData(0x0000, Counting(16)), 0, "ERROR HEX-FILE!!!"},
        // Its checksum fits the three data bytes it holds, so only the reading refuses it.
        {"a record shorter than its count",
         HexData(0x0000, Counting(16)) + ":04030000001234B3\n" + HexEnd, 0, "ERROR HEX-FILE!!!"},
    };
    // Request 0x01, sent after a second mode check and before the first block.
    const emu::Bytes GetBlockSize = {0x02, 0x03, 0x07, 0x50, 0x01, 0x3E, 0x7D};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        emulator.ClearFrames();
        // One refusal is queued for each try at request 0x02; four in a row end the download.
        for (int i = 0; i < c.refusals; ++i)
            emulator.QueueDownloadReply(0x02, emu::Reply::Frame({0xE1}));
        const std::string path = File("image.hex", c.file);
        Click(path);
        const Lines log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.line);
        // Proves that the failure came after the check, not from it.
        EXPECT_NE(std::find(log.begin(), log.end(), "HEX-FILE - OK!"), log.end());
        // Made a string so that the text is compared; two character pointers would compare
        // addresses.
        if (c.line == std::string("ERROR HEX-FILE!!!")) {
            // Neither a block nor the finish.
            std::vector<emu::Bytes> expected = UpToModeCheck();
            // The mode check appears twice, once before the dialog and once more at the start of
            // the programming. The frames stop at the block size, so a file that cannot be read in
            // full changes nothing in the device.
            expected.insert(expected.end(), {CheckMode, GetBlockSize});
            EXPECT_FALSE(emulator.WaitForFrames(expected.size() + 1, 300ms));
            EXPECT_EQ(Sent(), expected);
        }
        EXPECT_EQ(form->ProgBarMain->value(), 0);
        EXPECT_FALSE(Held(path));
        EXPECT_TRUE(Unlocked());
    }
}

TEST_F(DownloadCommand, LineClosedDuringTheBlocks) {
    // The third byte is 0 here instead of a length such as 6 or 7, and the request number 0x02
    // stands at index 4, as in the shorter frames. The line thus closes on the first block, after
    // the mode checks and the block size were answered.
    emulator.OnRequest([this](const emu::Bytes& frame) {
        if (frame[2] == 0 && frame[4] == 0x02)
            emulator.CloseLine();
    });
    Click(File("image.hex", GoodFile));
    // A lost line ends with the same message as repeated refusals.
    EXPECT_EQ(Log().back(), "ERROR exchange with BV!!!");
    // Command, mode checks, block size and one block's limit of 1.5 s, with room to spare.
    EXPECT_LT(tookMs, 6000);
    // The block at 0x0000 arrived before the line closed; the one at 0x0300 must not be tried
    // after it.
    EXPECT_EQ(emulator.BlockAddresses().size(), 1u);
    EXPECT_TRUE(Unlocked());
}

} // namespace
