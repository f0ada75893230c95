// The port class against the emulator on a pseudo-terminal: opening, writing, and the reply
// reader's completion, checks, limits and buffer bounds.
#include "core/MainUnit.h"
#include "tests/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using emu::Bytes;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint8_t Guard = 0xA5;

// The bytes followed by their CRC, low byte first.
Bytes WithCrc(Bytes bytes) {
    // The CRC is taken before its two bytes are added, so it covers the message alone. For 02 03
    // 06 14 it is 0xD467, sent as 67 and then D4.
    std::uint16_t crc = emu::Crc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Processor time of the calling thread alone: time spent asleep does not count, nor does the work
// of other threads.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Writes chunks on the line from a thread of its own, each after its pause, while the test
// thread reads; stops early when destroyed. Notes when each write began and ended.
class Sender {
  public:
    Sender(emu::Emulator& emulator, std::vector<emu::Chunk> chunks)
        : thread_([this, &emulator, chunks = std::move(chunks)](std::stop_token stop) {
              for (const auto& chunk : chunks) {
                  std::this_thread::sleep_for(chunk.delayBefore);
                  if (stop.stop_requested())
                      return;
                  const auto began = Clock::now();
                  emulator.Send(chunk.bytes);
                  writes_.push_back({began, Clock::now()});
              }
              done_ = true;
          }) {}
    bool Done() const { return done_; }

    // Waits for the last chunk. Then: the longest time the line may have stood silent before
    // a chunk that came after `from` (a chunk reaches the line between the start and the end
    // of its write), and when the last write began.
    Clock::duration LongestSilenceEndingAfter(Clock::time_point from) {
        thread_.join();
        Clock::duration longest{};
        for (std::size_t i = 0; i < writes_.size(); ++i)
            if (writes_[i].ended > from)
                longest = std::max(longest,
                                   writes_[i].ended - (i == 0 ? started_ : writes_[i - 1].began));
        return longest;
    }
    Clock::time_point LastWriteBegan() const { return writes_.back().began; }

  private:
    struct Write {
        Clock::time_point began, ended;
    };
    const Clock::time_point started_ = Clock::now();
    std::vector<Write> writes_;
    std::atomic<bool> done_{false};
    std::jthread thread_;
};

// Leaves the line as an earlier program might: the terminal defaults (echo included, control
// characters echoed as ^X, newline translation both ways), with bit 7 stripped besides.
void LeaveLineCooked(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    // With ISTRIP a CRC byte of 0xD4 would arrive as 0x54, ICRNL turns 0x0D into 0x0A, and IXON
    // takes 0x11 and 0x13 as flow control instead of data.
    t.c_iflag |= BRKINT | ICRNL | INLCR | IXON | IMAXBEL | ISTRIP;
    t.c_oflag |= OPOST | ONLCR;
    // ICANON holds input back until a line ends, ISIG takes 0x03 as the interrupt character by
    // default, and ECHO sends the device's own bytes back to it.
    t.c_lflag |= ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    ::close(fd);
}

// Gives each test its own emulator, timer and port opened at 9600 baud. The port uses the timer
// through a pointer, so the member order matters: emulator and timer are built before the port and
// outlive it. TearDown closes the handle before the members go.
class ReadFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("VALIX_COM1", emulator.Path().c_str(), 1);
        // A QTimer is coarse by default and may be off by about 5 percent, which is 15 ms in a 300
        // ms wait and more than the lower bounds in the tests allow.
        timer.setTimerType(Qt::PreciseTimer);
        // As the window's handler does: the timer switches itself off when it runs out.
        QObject::connect(&timer, &QTimer::timeout, &timer, &QTimer::stop);
        port.ReplyTimer = &timer;
        handle = port.OpenPort('1', 9600);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr)
            CloseHandle(handle);
    }

    // Closes the port, leaves the line cooked and opens the port again.
    void ReopenOnCookedLine() {
        CloseHandle(handle);
        // Cleared at once, because a failure in the next step ends the test early and TearDown
        // would otherwise close the same handle twice.
        handle = nullptr;
        ASSERT_NO_FATAL_FAILURE(LeaveLineCooked(emulator.Path()));
        handle = port.OpenPort('1', 9600);
        ASSERT_NE(handle, nullptr);
    }

    // Passes on ReadFrame's result: the frame's length, or an rf code when the reply is refused or
    // late. The limit counts in steps of 10 ms, so 30 stands for 300 ms.
    int Read(std::span<std::uint8_t> buffer, int limit, std::uint8_t command) {
        int result = port.ReadFrame(buffer, limit, handle, command);
        EXPECT_FALSE(timer.isActive()) << "the reply timer must be off after every read";
        return result;
    }

    emu::Emulator emulator;
    QTimer timer;
    TComPort port;
    HANDLE handle = nullptr;
};

struct ReplyCase {
    const char* name;
    Bytes wire;
    std::uint8_t command;
    int result;
};

TEST_F(ReadFrameTest, CompleteRepliesAreJudgedCrcFirst) {
    const Bytes invalid{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3};
    // fromEnd counts from 1 at the last byte: 1 changes the high CRC byte and 2 the low one. The
    // bytes come in by value, so the original stays whole.
    auto flip = [](Bytes b, std::size_t fromEnd) {
        b[b.size() - fromEnd] ^= 0x01;
        return b;
    };
    // Both replies have 0x31 at index 4, but the statistics rule applies to a length of exactly
    // nine: 3 header bytes, 4 data bytes and 2 CRC bytes. The ten-byte reply must be accepted.
    const Bytes stat9 = WithCrc({0x02, 0x03, 0x09, 0x00, 0x31, 0x00, 0x00});
    const Bytes stat10 = WithCrc({0x02, 0x03, 0x0A, 0x00, 0x31, 0x00, 0x00, 0x00});
    const ReplyCase cases[] = {
        {"length 5 has no data", WithCrc({0x02, 0x03, 0x05}), cmdPoll, 5},
        {"poll reply", {0x02, 0x03, 0x06, 0x14, 0x67, 0xD4}, cmdPoll, 6},
        {"invalid command", invalid, cmdPoll, rfInvalidCommand},
        {"invalid command rule is off for 0x60", invalid, cmdReadStatistic, 6},
        {"0x30 in a 7-byte reply", WithCrc({0x02, 0x03, 0x07, 0x30, 0x00}), cmdPoll, 7},
        {"crc low byte wrong", flip({0x02, 0x03, 0x06, 0x14, 0x67, 0xD4}, 2), cmdPoll, rfCrcError},
        {"crc high byte wrong", flip({0x02, 0x03, 0x06, 0x14, 0x67, 0xD4}, 1), cmdPoll, rfCrcError},
        {"crc before invalid command", flip(invalid, 1), cmdPoll, rfCrcError},
        {"9 bytes, 0x31 in byte 4", stat9, cmdReadStatistic, rfBadStatistics},
        {"crc before bad statistics", flip(stat9, 2), cmdReadStatistic, rfCrcError},
        {"10 bytes, 0x31 in byte 4", stat10, cmdReadStatistic, 10},
        {"9 bytes, 0x31 in byte 3", WithCrc({0x02, 0x03, 0x09, 0x31, 0x00, 0x00, 0x00}),
         cmdReadStatistic, 9},
        {"bad statistics rule is only for 0x60", stat9, cmdPoll, 9},
        {"sync and address are not tested", WithCrc({0x55, 0x66, 0x06, 0x14}), cmdPoll, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, 64> buffer{};
        emulator.Send(c.wire);
        EXPECT_EQ(Read(buffer, 30, c.command), c.result);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.wire.size()), c.wire);
    }
}

TEST_F(ReadFrameTest, InvalidCommandReplyFailsForEveryCodeButStatistics) {
    const Bytes invalid{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3};
    for (int code = 0; code < 256; ++code) {
        std::array<std::uint8_t, 16> buffer{};
        emulator.Send(invalid);
        // The statistics command is the sole exception: there the same six bytes count as a good
        // reply of length 6.
        int expected = code == cmdReadStatistic ? 6 : rfInvalidCommand;
        ASSERT_EQ(Read(buffer, 30, static_cast<std::uint8_t>(code)), expected) << "code " << code;
    }
}

TEST_F(ReadFrameTest, FrameAnnouncedShorterThanFiveBytesNeverCompletes) {
    // Five bytes is the least a frame can have: sync, address, length and two CRC bytes. The first
    // four wires announce 1 to 4 in the third byte. The last two put 0 there, which moves the
    // length to the next two bytes, high byte first, giving 0 and 4.
    const Bytes wires[] = {
        {0x02, 0x03, 0x01, 0x14, 0x67, 0xD4}, {0x02, 0x03, 0x02, 0x14, 0x67, 0xD4},
        {0x02, 0x03, 0x03, 0x14, 0x67, 0xD4}, {0x02, 0x03, 0x04, 0x14, 0x67, 0xD4},
        {0x02, 0x03, 0x00, 0x00, 0x00, 0x14}, {0x02, 0x03, 0x00, 0x00, 0x04, 0x14},
    };
    for (const auto& wire : wires) {
        SCOPED_TRACE(::testing::PrintToString(wire));
        std::array<std::uint8_t, 16> buffer{};
        emulator.Send(wire);
        auto start = Clock::now();
        // The six bytes are all taken off the line although fewer were announced; left behind,
        // they would open the reply of the next wire.
        EXPECT_EQ(Read(buffer, 5, cmdPoll), rfTimeout);
        EXPECT_GE(MsSince(start), 45);
        // After a time-out the buffer holds what came.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + wire.size()), wire);
    }
}

TEST_F(ReadFrameTest, ShortFrameEndsAtItsLimitWhileBytesKeepComing) {
    // 1500 pauses of 2 ms make at least three seconds of traffic, against a limit of 50 ms.
    std::vector<emu::Chunk> stream;
    for (int i = 0; i < 1500; ++i)
        stream.push_back({{0x55}, milliseconds(2)});
    emulator.Send({0x02, 0x03, 0x03, 0x14, 0x67});
    Sender sender(emulator, stream);
    std::array<std::uint8_t, 16> buffer{};
    auto start = Clock::now();
    EXPECT_EQ(Read(buffer, 5, cmdPoll), rfTimeout);
    EXPECT_GE(MsSince(start), 45);
    EXPECT_FALSE(sender.Done()) << "the wait lasted until the device stopped sending";
}

TEST_F(ReadFrameTest, SilentLineTimesOutAtTheLimit) {
    std::array<std::uint8_t, 16> buffer{};
    auto start = Clock::now();
    EXPECT_EQ(Read(buffer, 20, cmdPoll), rfTimeout);
    auto elapsed = MsSince(start);
    // The nominal wait is 20 steps of 10 ms. The lower bound allows 10 ms for timer rounding, the
    // upper one leaves room for a busy machine.
    EXPECT_GE(elapsed, 190);
    EXPECT_LE(elapsed, 2000);
}

TEST(ReadFrameWindowTimer, WaitUsesTheWindowsTimerAndItsHandlerEndsIt) {
    emu::Emulator emulator;
    ::setenv("VALIX_COM1", emulator.Path().c_str(), 1);
    TMainForm form; // no FormCreate: no start-up search
    MainForm = &form;
    HANDLE handle = form.ComPort->OpenPort('1', 9600);
    ASSERT_NE(handle, nullptr);
    std::array<std::uint8_t, 16> buffer{};
    auto start = Clock::now();
    EXPECT_EQ(form.ComPort->ReadFrame(buffer, 10, handle, cmdPoll), rfTimeout);
    EXPECT_GE(MsSince(start), 95);
    // Shows the unit of the limit: 10 becomes an interval of 100 ms on the window's own timer.
    EXPECT_EQ(form.TimerComPort->interval(), 100);
    EXPECT_FALSE(form.TimerComPort->isActive());

    // The timer has just run out; a second read shows that it can start again and is switched off
    // after a complete reply too.
    emulator.Send({0x02, 0x03, 0x06, 0x14, 0x67, 0xD4});
    EXPECT_EQ(form.ComPort->ReadFrame(buffer, 30, handle, cmdPoll), 6);
    EXPECT_FALSE(form.TimerComPort->isActive());
    CloseHandle(handle);
    MainForm = nullptr;
}

TEST_F(ReadFrameTest, BytesWithShortGapsCompleteAfterTheLimit) {
    Bytes data(30);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes frame = emu::MakeFrame(data);
    const auto limit = milliseconds(20);
    const auto readSlot = milliseconds(10);
    // The bytes come 3 ms apart, but a loaded machine may hold the sending thread back for a
    // whole read slot: then the line did stand silent past the limit and a time-out is right.
    // Only a run whose sender shows such a silence ending past the limit is repeated; any
    // other time-out fails. So is a run whose reading began so late that the last byte was
    // on its way before the limit: it shows nothing.
    for (int run = 0; run < 5; ++run) {
        // The first bytes are there at the start; the rest trickles in well past the limit.
        emulator.Send(Bytes(frame.begin(), frame.begin() + 3));
        Sender sender(
            emulator,
            emu::Reply::Split(Bytes(frame.begin() + 3, frame.end()), 2, milliseconds(3)).chunks);
        std::array<std::uint8_t, 64> buffer{};
        const auto start = Clock::now();
        const int result = Read(buffer, static_cast<int>(limit / milliseconds(10)), cmdPoll);
        const auto silence = sender.LongestSilenceEndingAfter(start + limit);
        const bool readLate = sender.LastWriteBegan() - start <= limit;
        if ((result == rfTimeout && silence >= readSlot) ||
            (result == static_cast<int>(frame.size()) && readLate)) {
            PurgeComm(handle, PURGE_RXCLEAR);
            continue;
        }
        EXPECT_EQ(result, static_cast<int>(frame.size()))
            << "past the limit the line was never silent for more than "
            << std::chrono::duration_cast<std::chrono::microseconds>(silence).count() << " us";
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + frame.size()), frame);
        return;
    }
    GTEST_SKIP() << "the sending or the reading thread stood still in every run";
}

TEST_F(ReadFrameTest, GapsLongerThanAReadSlotCompleteWithinTheLimitOnly) {
    // Nine bytes in all, so three chunks with 40 ms pauses take around 120 ms, far inside the 500
    // ms limit of the first read.
    const Bytes frame = emu::MakeFrame({0x14, 0x01, 0x02, 0x03});
    // 40 ms pauses: every pause is several empty reads, each followed by the limit test.
    Sender within(emulator, emu::Reply::Split(frame, 3, milliseconds(40)).chunks);
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(Read(buffer, 50, cmdPoll), static_cast<int>(frame.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + frame.size()), frame);

    // The same reply with a pause past the limit: the wait ends there with what came.
    Sender late(emulator, {{Bytes(frame.begin(), frame.begin() + 4), milliseconds(0)},
                           {Bytes(frame.begin() + 4, frame.end()), milliseconds(400)}});
    buffer.fill(0);
    EXPECT_EQ(Read(buffer, 10, cmdPoll), rfTimeout);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Bytes(frame.begin(), frame.begin() + 4));
    // The late rest arrives and starts the next reply, which cannot complete.
    while (!late.Done())
        std::this_thread::sleep_for(milliseconds(10));
    // The rest is 01 02 03 and the CRC. Read as a new reply, its third byte announces a length of
    // 3, below the least of five, so this read times out and clears the line.
    EXPECT_EQ(Read(buffer, 10, cmdPoll), rfTimeout);
}

TEST_F(ReadFrameTest, BytesAfterAFrameStartTheNextReply) {
    const Bytes poll{0x02, 0x03, 0x06, 0x14, 0x67, 0xD4};
    const Bytes next{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3};
    // One write carries a whole frame and half of the next. The first read must stop at the sixth
    // byte: the three behind it belong to the second reply, which could not complete without them.
    emulator.Send(Concat(poll, Bytes(next.begin(), next.begin() + 3)));
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(Read(buffer, 30, cmdPoll), 6);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6), poll);

    emulator.Send(Bytes(next.begin() + 3, next.end()));
    buffer.fill(0);
    EXPECT_EQ(Read(buffer, 30, cmdPoll), rfInvalidCommand);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 6), next);
}

TEST_F(ReadFrameTest, ExtendedStatisticsReplyIsCompleteAfter4363Bytes) {
    // A third byte of 0 marks the extended form, whose length follows high byte first: 0x110B is
    // 4363.
    Bytes frame{0x02, 0x03, 0x00, 0x11, 0x0B};
    // The 7 taken off are the five header bytes above and the two CRC bytes. Steps of 7 run
    // through every byte value before repeating, so a dropped or doubled byte would show.
    for (int i = 0; i < 4363 - 7; ++i)
        frame.push_back(static_cast<std::uint8_t>(i * 7));
    frame = WithCrc(frame);
    ASSERT_EQ(frame.size(), 4363u);
    emulator.QueueReply(cmdReadStatistic, emu::Reply::Raw(Concat(frame, {0x02, 0x03})));

    std::vector<std::uint8_t> buffer(4363 + 32, Guard);
    Bytes request = emu::MakeRequest(cmdReadStatistic);
    std::copy(request.begin(), request.end(), buffer.begin());
    EXPECT_EQ(port.WriteFrame(buffer, handle), 6u);
    EXPECT_EQ(Read(buffer, 100, cmdReadStatistic), 4363);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4363), frame);
    for (std::size_t i = 4363; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], Guard) << "byte " << i;
}

TEST_F(ReadFrameTest, EveryByteValuePassesUnchangedFromACookedLine) {
    // Whatever state the line was left in, the opened port passes bytes as they are.
    ASSERT_NO_FATAL_FAILURE(ReopenOnCookedLine());

    Bytes data(256);
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const Bytes frame = emu::MakeFrame(data);
    emulator.Send(frame);
    std::vector<std::uint8_t> buffer(300);
    EXPECT_EQ(Read(buffer, 50, cmdPoll), static_cast<int>(frame.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + frame.size()), frame);
}

// Nothing is echoed back and nothing is added: the device sees the requests alone.
TEST_F(ReadFrameTest, DeviceReceivesOnlyTheRequestsOnALineLeftEchoing) {
    ASSERT_NO_FATAL_FAILURE(ReopenOnCookedLine());
    emulator.ClearFrames();

    // Control characters, a line feed and a carriage return in the requests and the replies.
    emulator.SetReply(0x34, emu::Reply::Frame({0x0A, 0x0D, 0x03, 0x11, 0x13, 0x7F}));
    const std::vector<Bytes> requests{emu::MakeRequest(cmdPoll),
                                      emu::MakeRequest(0x39, {0x01, 0x0A}),
                                      emu::MakeRequest(0x34, {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x1A})};
    Bytes wire;
    for (const Bytes& request : requests) {
        std::vector<std::uint8_t> buffer(request.begin(), request.end());
        buffer.resize(32);
        ASSERT_EQ(port.WriteFrame(buffer, handle), request.size());
        EXPECT_GT(Read(buffer, 50, request[3]), 0) << int(request[3]);
        wire.insert(wire.end(), request.begin(), request.end());
    }
    // The echo of a reply comes back ahead of the next request, so none can be missed here.
    EXPECT_EQ(emulator.Line(), wire);
}

TEST(OpenPort, ComNumbersDefaultToTtyS0ToTtyS3) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (int n = 1; n <= 4; ++n) {
        std::string var = "VALIX_COM" + std::to_string(n);
        if (const char* set = std::getenv(var.c_str()))
            saved.emplace_back(var, set);
        ::unsetenv(var.c_str());
    }
    EXPECT_EQ(platform::DevicePathForPort("COM1"), "/dev/ttyS0");
    EXPECT_EQ(platform::DevicePathForPort("COM2"), "/dev/ttyS1");
    EXPECT_EQ(platform::DevicePathForPort("COM3"), "/dev/ttyS2");
    EXPECT_EQ(platform::DevicePathForPort("COM4"), "/dev/ttyS3");
    for (const auto& [var, value] : saved)
        ::setenv(var.c_str(), value.c_str(), 1);
}

struct OversizeCase {
    const char* name;
    Bytes wire;
    int result;
};

TEST_F(ReadFrameTest, ReplyLongerThanTheBufferFailsWithoutWritingPastIt) {
    // With 5 bytes around its data the first frame has 40 bytes; the second needs the extended
    // form with 7, so 263 in all. Both are far over the 16-byte buffer.
    Bytes data(35, 0x14);
    Bytes big(256, 0x22);
    const Bytes plain = emu::MakeFrame(data);
    const Bytes extended = emu::MakeFrame(big);
    ASSERT_EQ(extended[2], 0); // the extended form
    // Even a frame with a good CRC is reported as rfCrcError when it does not fit. The third case
    // stops after 25 of its 40 bytes, past the buffer but short of the announced end, and so times
    // out instead.
    const OversizeCase cases[] = {
        {"plain, good crc", plain, rfCrcError},
        {"extended, good crc", extended, rfCrcError},
        {"announced end never comes", Bytes(plain.begin(), plain.begin() + 25), rfTimeout},
    };
    const Bytes poll{0x02, 0x03, 0x06, 0x14, 0x67, 0xD4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, 64> storage;
        storage.fill(Guard);
        // The port is given 16 of the 64 bytes. The guards behind them lie in the same array, so
        // the test can inspect what a write past the span would hit.
        std::span<std::uint8_t> buffer = std::span(storage).first(16);
        emulator.Send(c.wire);
        EXPECT_EQ(Read(buffer, 10, cmdPoll), c.result);
        EXPECT_EQ(Bytes(storage.begin(), storage.begin() + 16),
                  Bytes(c.wire.begin(), c.wire.begin() + 16));
        for (std::size_t i = 16; i < storage.size(); ++i)
            ASSERT_EQ(storage[i], Guard) << "byte " << i << " past the buffer was written";

        // The surplus is consumed: the next reply reads cleanly.
        emulator.Send(poll);
        EXPECT_EQ(Read(storage, 30, cmdPoll), 6);
        EXPECT_EQ(Bytes(storage.begin(), storage.begin() + 6), poll);
    }
}

TEST_F(ReadFrameTest, ClosedLineWaitsForTheLimitWithoutSpinning) {
    emulator.CloseLine();
    std::array<std::uint8_t, 16> buffer{};
    auto start = Clock::now();
    auto cpuStart = ThreadCpuTime();
    EXPECT_EQ(Read(buffer, 30, cmdPoll), rfTimeout);
    auto cpu = ThreadCpuTime() - cpuStart;
    auto elapsed = MsSince(start);
    EXPECT_GE(elapsed, 290);
    EXPECT_LE(elapsed, 3000);
    // Spinning would burn the whole wait; failed reads sleep out their time-out instead.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(cpu).count(), elapsed / 2);
}

TEST_F(ReadFrameTest, WriteFrameSendsLengthOrExtendedLengthBytes) {
    // A plain request in a larger buffer: Length bytes only.
    std::vector<std::uint8_t> buffer(400, Guard);
    const Bytes poll = emu::MakeRequest(cmdPoll);
    std::copy(poll.begin(), poll.end(), buffer.begin());
    EXPECT_EQ(port.WriteFrame(buffer, handle), 6u);

    // An extended request: ExtendedLength from bytes 5 and 6.
    const Bytes block = emu::MakeRequest(cmdDownload, Bytes(300, 0x5A));
    // A zero third byte confirms that 300 data bytes took the extended form; otherwise this case
    // would only repeat the plain one.
    ASSERT_EQ(block[2], 0);
    buffer.assign(400, Guard);
    std::copy(block.begin(), block.end(), buffer.begin());
    EXPECT_EQ(port.WriteFrame(buffer, handle), block.size());

    ASSERT_TRUE(emulator.WaitForFrames(2, milliseconds(2000)));
    auto frames = emulator.Frames();
    EXPECT_EQ(frames[0].frame, poll);
    EXPECT_EQ(frames[1].frame, block);

    // Never more than the buffer holds.
    EXPECT_EQ(port.WriteFrame(std::span(buffer).first(100), handle), 100u);
}

TEST_F(ReadFrameTest, OpenPortAppliesRateAndTimeouts) {
    EXPECT_EQ(emulator.LineBaud(), 9600);
    CloseHandle(handle);
    handle = port.OpenPort('1', 19200);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(emulator.LineBaud(), 19200);
    EXPECT_EQ(port.Dcb.BaudRate, 19200u);
    EXPECT_EQ(port.Dcb.ByteSize, 8);
    EXPECT_EQ(port.Dcb.Parity, NOPARITY);
    EXPECT_EQ(port.Dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(port.Dcb.fRtsControl, RTS_CONTROL_DISABLE);
    // A read returns after about 10 ms when nothing comes, which lets ReadFrame test its limit
    // between reads. Zero for both write values means that a write has no time-out.
    EXPECT_EQ(port.CommTimeouts.ReadIntervalTimeout, 10u);
    EXPECT_EQ(port.CommTimeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(port.CommTimeouts.ReadTotalTimeoutConstant, 10u);
    EXPECT_EQ(port.CommTimeouts.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(port.CommTimeouts.WriteTotalTimeoutConstant, 0u);

    EXPECT_NE(port.SetRts(false, handle), 0);
    EXPECT_EQ(port.Dcb.fRtsControl, RTS_CONTROL_DISABLE);

    // An empty read returns after about its 10 ms time-out.
    std::uint8_t byte = 0;
    DWORD count = 1;
    auto start = Clock::now();
    ReadFile(handle, &byte, 1, &count, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(MsSince(start), 8);
    EXPECT_LE(MsSince(start), 1000);
}

// The reading thread held up inside a read until its time is up, here by a signal handler
// that sleeps while the bytes arrive: the read still takes the bytes that are there, rather
// than reporting an empty read while the line keeps bringing them.
void SleepThroughTheRead(int) {
    const timespec pause{0, 300'000'000};
    ::nanosleep(&pause, nullptr);
}

TEST_F(ReadFrameTest, ReadHeldUpPastItsTimeTakesTheBytesThatAreThere) {
    struct sigaction held {
    }, before{};
    held.sa_handler = SleepThroughTheRead; // no SA_RESTART: the wait ends with EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &held, &before), 0);
    COMMTIMEOUTS slow;
    slow.ReadTotalTimeoutConstant = 200;
    ASSERT_NE(SetCommTimeouts(handle, &slow), 0);

    const pthread_t reader = ::pthread_self();
    std::jthread sender([&] {
        std::this_thread::sleep_for(milliseconds(20)); // the read is waiting by now
        ::pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(50)); // while the handler sleeps
        emulator.Send({0x5A, 0xA5});
    });
    std::array<std::uint8_t, 2> bytes{};
    DWORD count = 0;
    ReadFile(handle, bytes.data(), 2, &count, nullptr);
    sender.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0x5A, 0xA5}));
}

TEST_F(ReadFrameTest, PortIsExclusive) {
    TComPort other;
    EXPECT_EQ(other.OpenPort('1', 9600), nullptr);
    EXPECT_EQ(port.OpenPort('1', 9600), nullptr);
    CloseHandle(handle);
    handle = other.OpenPort('1', 9600);
    EXPECT_NE(handle, nullptr) << "a closed port opens again";
}

TEST(OpenPort, MissingOrNonSerialDeviceGivesNull) {
    char file[] = "/tmp/valix-not-a-port-XXXXXX";
    int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Three ways to fail: a path that does not exist, a device that is no terminal, and an
    // ordinary file. The cast gives the list a single element type.
    for (const char* path :
         {"/nonexistent/valix-no-such-port", "/dev/null", static_cast<const char*>(file)}) {
        SCOPED_TRACE(path);
        ::setenv("VALIX_COM2", path, 1);
        TComPort port;
        EXPECT_EQ(port.OpenPort('2', 9600), nullptr);
    }
    ::unlink(file);
}

} // namespace
