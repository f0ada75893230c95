// Self-tests of the validator emulator, driven through the slave side with plain POSIX calls.
#include "tests/emulator/Emulator.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace emu;
using namespace std::chrono_literals;

namespace {

TEST(EmulatorFrames, CrcAndFramesMatchTheWorkedExamples) {
    // 0x2189 is the well-known check value of CRC-16/KERMIT for these nine digits.
    EXPECT_EQ(Crc16(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x2189);
    EXPECT_EQ(Crc16({}), 0);

    struct Case {
        std::uint8_t command;
        Bytes data;
        Bytes frame;
    };
    // The third byte counts the whole frame, header and CRC included: three data bytes give 2 + 1
    // + 1 + 3 + 2 = 9. The CRC follows low byte first.
    const Case requests[] = {
        {0x00, {}, {0x02, 0x03, 0x06, 0x00, 0xC2, 0x82}},
        {0x33, {}, {0x02, 0x03, 0x06, 0x33, 0xDA, 0x81}},
        {0x60, {}, {0x02, 0x03, 0x06, 0x60, 0xC4, 0xE1}},
        {0x32, {0, 0, 0}, {0x02, 0x03, 0x09, 0x32, 0x00, 0x00, 0x00, 0x26, 0x1F}},
        {0x34,
         {0xFF, 0xFF, 0xFF, 0, 0, 0},
         {0x02, 0x03, 0x0C, 0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xB5, 0xC1}},
        {0x39, {0x01, 0x12}, {0x02, 0x03, 0x08, 0x39, 0x01, 0x12, 0xB9, 0xC0}},
    };
    for (const Case& c : requests)
        EXPECT_EQ(MakeRequest(c.command, c.data), c.frame) << "command " << int(c.command);

    EXPECT_EQ(MakeFrame({0x14}), (Bytes{0x02, 0x03, 0x06, 0x14, 0x67, 0xD4}));
    EXPECT_EQ(Reply::InvalidCommand().chunks.at(0).bytes,
              (Bytes{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3}));
    // The last byte is inverted, 0xD4 ^ 0xFF = 0x2B, while the length stays right, so only the CRC
    // check can reject the frame.
    EXPECT_EQ(Reply::BadCrc({0x14}).chunks.at(0).bytes,
              (Bytes{0x02, 0x03, 0x06, 0x14, 0x67, 0x2B}));
}

TEST(EmulatorFrames, LongDataGoesIntoAnExtendedFrame) {
    // 250 data bytes plus 5 of framing make 255, the largest total that the single length byte can
    // hold.
    Bytes plain = MakeFrame(Bytes(250, 0x55));
    ASSERT_EQ(plain.size(), 255u);
    EXPECT_EQ(plain[2], 255);

    Bytes extended = MakeFrame(Bytes(4356, 0x55));
    ASSERT_EQ(extended.size(), 4363u);
    // The extended header takes 7 bytes of framing in all: 4356 + 7 = 4363 = 0x110B, stored high
    // byte first, unlike the CRC.
    EXPECT_EQ(Bytes(extended.begin(), extended.begin() + 5), (Bytes{0x02, 0x03, 0x00, 0x11, 0x0B}));
    // The CRC covers the header too, everything but its own two bytes.
    std::uint16_t crc = Crc16(Bytes(extended.begin(), extended.end() - 2));
    EXPECT_EQ(extended[4361], crc & 0xFF);
    EXPECT_EQ(extended[4362], crc >> 8);
}

TEST(EmulatorFrames, SplitCutsPiecesWithGapsBetween) {
    // Five bytes in twos give pieces of 2, 2 and 1. The gap belongs to the chunk after it, so the
    // first goes out at once.
    Reply r = Reply::Split({1, 2, 3, 4, 5}, 2, 30ms);
    ASSERT_EQ(r.chunks.size(), 3u);
    EXPECT_EQ(r.chunks[0].delayBefore, 0ms);
    EXPECT_EQ(r.chunks[1].delayBefore, 30ms);
    EXPECT_EQ(r.chunks[2].bytes, Bytes{5});
}

// Gives each test its own emulator with the slave side already open, so scripts and recorded
// frames never carry over from one test to the next.
class EmulatorLine : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        // Open may have failed and left -1 here, since TearDown runs even then.
        if (fd >= 0)
            ::close(fd);
    }

    void Open() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        fd = ::open(emulator.Path().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0) << emulator.Path();
        termios t{};
        // Without raw mode the line discipline would hold input back until a newline, echo it and
        // translate some of the binary bytes.
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    }

    // An ASSERT in a helper leaves only the helper; the test body goes on after a failed write.
    void Write(const Bytes& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `count` bytes are in or the line has been quiet for `quiet`.
    Bytes Read(std::size_t count, std::chrono::milliseconds quiet = 500ms) {
        // The quiet time starts anew at each poll, so it limits the pause between arrivals and not
        // the whole read. A timeout or hangup returns what has come so far, and callers must check
        // the size.
        Bytes got;
        while (got.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0 || !(p.revents & POLLIN))
                break;
            std::uint8_t buf[512];
            // Never takes more than was asked for, so the bytes of a following reply stay on the
            // line for the next call.
            ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // One request and the reply frame it gets, by the reply's own length (empty: none).
    Bytes Exchange(std::uint8_t command, const Bytes& data = {}) {
        // The first three bytes tell the length of the rest: a 6 leaves three more to read. An
        // extended reply has 0 there and comes back as its three header bytes only, with the
        // remainder unread.
        Write(MakeRequest(command, data));
        Bytes reply = Read(3, 200ms);
        if (reply.size() == 3 && reply[2] != 0) {
            Bytes rest = Read(reply[2] - 3);
            reply.insert(reply.end(), rest.begin(), rest.end());
        }
        return reply;
    }

    Emulator emulator;
    int fd = -1;
};

TEST_F(EmulatorLine, RecordsRequestsAndGivesBuiltInAnswers) {
    Bytes poll = MakeRequest(0x33);
    Write(poll);
    EXPECT_EQ(Read(6), (Bytes{0x02, 0x03, 0x06, 0x14, 0x67, 0xD4}));
    ASSERT_TRUE(emulator.WaitForFrames(1, 1s));
    auto frames = emulator.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].frame, poll);
    EXPECT_GE(frames[0].answeredAt, frames[0].at);

    // A status with a second byte makes the reply one byte longer, 7 instead of 6.
    emulator.SetPollStatus(0x80, 0x02);
    EXPECT_EQ(Exchange(0x33), (Bytes{0x02, 0x03, 0x07, 0x80, 0x02, 0x9E, 0x10}));

    // Command, reply length, first data byte.
    struct Case {
        std::uint8_t command;
        Bytes data;
        std::size_t length;
        std::uint8_t first;
    };
    // The length is the data plus 5 bytes of framing, so the 125-byte reply carries 120 data
    // bytes. The last two commands, 0x60 among them, get the invalid-command reply 0x30 as long as
    // nothing is scripted for them.
    const Case cases[] = {
        {0x30, {}, 6, 0x00},     {0x32, {0, 0, 0}, 6, 0x00}, {0x34, Bytes(6, 0), 6, 0x00},
        {0x35, {}, 6, 0x00},     {0x36, {}, 6, 0x00},        {0x38, {}, 6, 0x00},
        {0x39, {1, 0x12}, 6, 0}, {0x31, {}, 11, 0xFF},       {0x37, {}, 39, 'V'},
        {0x41, {}, 125, 1},      {0x3A, {}, 23, '1'},        {0x51, {}, 9, 0x00},
        {0x60, {}, 6, 0x30},     {0x7E, {}, 6, 0x30},
    };
    for (const Case& c : cases) {
        Bytes reply = Exchange(c.command, c.data);
        ASSERT_EQ(reply.size(), c.length) << "command " << int(c.command);
        EXPECT_EQ(reply[2], c.length);
        EXPECT_EQ(reply[3], c.first) << "command " << int(c.command);
        // Framing the reply's own data again must give the same bytes, which checks its length and
        // CRC without listing them.
        EXPECT_EQ(MakeFrame(Bytes(reply.begin() + 3, reply.end() - 2)), reply);
    }

    // The ACK is never answered.
    EXPECT_TRUE(Exchange(0x00).empty());
}

TEST_F(EmulatorLine, CutsFramesOutOfTheByteStream) {
    Bytes poll = MakeRequest(0x33);
    // An extended request has its length after the sub-command, high byte first: 0x000B = 11, the
    // nine bytes here and the CRC.
    Bytes block{0x02, 0x03, 0x00, 0x50, 0x01, 0x00, 0x0B, 0xAA, 0xBB};
    std::uint16_t crc = Crc16(block);
    block.push_back(crc & 0xFF);
    block.push_back(crc >> 8);

    // Noise and a false start in front, the poll in two writes, an extended request behind.
    Write({0xFF, 0x00, 0x02, 0x03, 0x01});
    Write(Bytes(poll.begin(), poll.begin() + 2));
    // The pause gives the emulator time to take in the first two bytes alone, so it must keep a
    // partial frame until the rest comes.
    usleep(30000);
    Bytes rest(poll.begin() + 2, poll.end());
    rest.insert(rest.end(), block.begin(), block.end());
    Write(rest);

    // Both frames must come out whole, with the noise in neither; the end of the poll and the
    // whole block arrive in one write.
    ASSERT_TRUE(emulator.WaitForFrames(2, 1s));
    auto frames = emulator.Frames();
    EXPECT_EQ(frames[0].frame, poll);
    EXPECT_EQ(frames[1].frame, block);
    EXPECT_EQ(Read(12).size(), 12u); // Idling, then the block size for the sub-command
}

TEST_F(EmulatorLine, QueuedAnswersComeOnceBeforeTheStandingOne) {
    emulator.SetReply(0x33, Reply::Frame({0x19}));
    emulator.QueueReply(0x33, Reply::Frame({0x13}));
    // An empty reply uses up its turn like any other: the second poll gets silence, not the
    // standing answer.
    emulator.QueueReply(0x33, Reply::None());
    EXPECT_EQ(Exchange(0x33)[3], 0x13);
    EXPECT_TRUE(Exchange(0x33).empty());
    EXPECT_EQ(Exchange(0x33)[3], 0x19);
    EXPECT_EQ(Exchange(0x33)[3], 0x19);
    // Other commands keep their built-in answers.
    EXPECT_EQ(Exchange(0x35), MakeFrame({0x00}));
}

TEST_F(EmulatorLine, EchoSendsBackEveryByteAndSilentNothing) {
    emulator.SetEcho(true);
    Bytes bytes = MakeRequest(0x33);
    // A stray byte in front belongs to no frame, so its return shows that the echo works on bytes
    // and not on frames.
    bytes.insert(bytes.begin(), 0x77);
    Write(bytes);
    // Asks for far more than the 7 bytes sent, so that a normal answer after the echo would show
    // up as extra bytes.
    EXPECT_EQ(Read(100, 300ms), bytes);

    emulator.SetEcho(false);
    emulator.SetSilent(true);
    // Drops whatever the echo part left recorded, so that the count below is for the silent
    // exchange alone.
    emulator.ClearFrames();
    EXPECT_TRUE(Exchange(0x33).empty());
    EXPECT_EQ(emulator.Frames().size(), 1u);
    emulator.SetSilent(false);
    EXPECT_EQ(Exchange(0x33).size(), 6u);
}

TEST_F(EmulatorLine, SplitAnswerTakesItsGaps) {
    Bytes reply = MakeFrame({0x14});
    emulator.SetReply(0x33, Reply::Split(reply, 2, 60ms));
    Write(MakeRequest(0x33));
    EXPECT_EQ(Read(6), reply);
    ASSERT_TRUE(emulator.WaitForFrames(1, 1s));
    // Six bytes in twos make three chunks with two gaps, hence at least 2 * 60 = 120 ms. The upper
    // bound is loose to allow for a busy machine.
    auto took = emulator.Frames()[0].answeredAt - emulator.Frames()[0].at;
    EXPECT_GE(took, 120ms);
    EXPECT_LT(took, 1s);
}

TEST_F(EmulatorLine, UnaskedBytesAndLineBaud) {
    // Open has already set the line to raw, but without choosing a speed, so no rate may be
    // reported yet.
    EXPECT_EQ(emulator.LineBaud(), 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    EXPECT_EQ(emulator.LineBaud(), 19200);

    emulator.Send({0x01, 0x02, 0x03});
    EXPECT_EQ(Read(3), (Bytes{0x01, 0x02, 0x03}));
}

// The path must stay usable and the service keep running when the port is closed and opened again.
TEST_F(EmulatorLine, SurvivesThePortBeingReopened) {
    ::close(fd);
    fd = -1;
    Open();
    EXPECT_EQ(Exchange(0x33), MakeFrame({0x14}));
}

TEST_F(EmulatorLine, ClosedLineFailsReads) {
    emulator.CloseLine();
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    // POLLHUP is reported even though only POLLIN was requested.
    EXPECT_TRUE(p.revents & POLLHUP);
    std::uint8_t b;
    // After a hangup a read may give end of file (0) or an error (-1); both count as failed.
    EXPECT_LE(::read(fd, &b, 1), 0);

    // Everything stays harmless afterwards.
    emulator.CloseLine();
    // With the line closed, sending and changing the script must neither crash nor block.
    emulator.Send({0x01});
    emulator.SetPollStatus(0x19);
    EXPECT_EQ(emulator.LineBaud(), 0);
    EXPECT_FALSE(emulator.WaitForFrames(1, 10ms));
}

TEST_F(EmulatorLine, HookSeesEachRequestBeforeItIsAnswered) {
    // A reset turns the poll answer into Initialize, as the stand-alone program does.
    emulator.OnRequest([this](const Bytes& frame) {
        if (frame[3] == 0x30)
            emulator.SetPollStatus(0x13);
    });
    // Both requests go out in one write, so the poll may already be waiting when the hook runs for
    // the reset. The hook must take effect before the next answer, and calling a setter from the
    // service thread must not deadlock.
    Bytes requests = MakeRequest(0x30);
    Bytes poll = MakeRequest(0x33);
    requests.insert(requests.end(), poll.begin(), poll.end());
    Write(requests);
    Bytes got = Read(12);
    ASSERT_EQ(got.size(), 12u);
    // The first six bytes are the answer to the reset; the poll's reply follows.
    EXPECT_EQ(Bytes(got.begin() + 6, got.end()), MakeFrame({0x13}));
}

// A write-block request: BlockAddress low byte first, the data, the CRC.
Bytes WriteBlock(std::uint32_t address, const Bytes& data) {
    // Ten header bytes and two of CRC surround the data: 256 bytes give 268 = 0x010C. The length
    // goes high byte first, the address low byte first, so 0x10000 is sent as 00 00 01.
    const std::size_t total = data.size() + 12;
    Bytes frame{0x02,
                0x03,
                0x00,
                0x50,
                0x02,
                static_cast<std::uint8_t>(total >> 8),
                static_cast<std::uint8_t>(total),
                static_cast<std::uint8_t>(address),
                static_cast<std::uint8_t>(address >> 8),
                static_cast<std::uint8_t>(address >> 16)};
    frame.insert(frame.end(), data.begin(), data.end());
    const std::uint16_t crc = Crc16(frame);
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    return frame;
}

TEST_F(EmulatorLine, DownloadModeStoresTheBlocksWithARightCrc) {
    EXPECT_EQ(Exchange(0x50), MakeFrame({0x00}));
    EXPECT_EQ(Exchange(0x50, {0x00}), MakeFrame({0xE0}));
    EXPECT_EQ(Exchange(0x50, {0x01}), MakeFrame({0x08}));
    emulator.SetBlockSizeByte(0x09);
    EXPECT_EQ(Exchange(0x50, {0x01}), MakeFrame({0x09}));

    // An address above 0xFFFF needs the third address byte; if it were dropped, the block would
    // land at 0.
    Write(WriteBlock(0x10000, {1, 2, 3, 4}));
    EXPECT_EQ(Read(6), MakeFrame({0xE0}));
    Bytes bad = WriteBlock(0x20, {5, 6});
    // One wrong CRC bit leaves the length intact, so the request is still cut out as a frame and
    // refused with 0xE1 rather than ignored.
    bad.back() ^= 0x01;
    Write(bad);
    EXPECT_EQ(Read(6), MakeFrame({0xE1}));
    // A scripted answer stands for the device's own: nothing is stored.
    emulator.QueueDownloadReply(0x02, Reply::None());
    Write(WriteBlock(0x40, {7}));
    EXPECT_TRUE(Read(6, 200ms).empty());
    EXPECT_EQ(Exchange(0x50, {0x03}), MakeFrame({0xE0}));

    // Refused and unanswered blocks are listed as well; only storing depends on the outcome.
    EXPECT_EQ(emulator.BlockAddresses(), (std::vector<std::uint32_t>{0x10000, 0x20, 0x40}));
    Bytes memory = emulator.Memory();
    ASSERT_EQ(memory.size(), 131072u);
    Bytes expected(131072, 0xFF);
    std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, expected.begin() + 0x10000);
    // Comparing all 128 KB also proves that 0x20 and 0x40 were left at 0xFF.
    EXPECT_EQ(memory, expected);
}

TEST_F(EmulatorLine, PacingHoldsEachAnswerForItsBytesOnTheLine) {
    emulator.SetPacing(19200);
    // 268 bytes out and 6 back take 142.7 ms at 10 bits a byte.
    Write(WriteBlock(0, Bytes(256, 0x00)));
    EXPECT_EQ(Read(6, 1s), MakeFrame({0xE0}));
    ASSERT_TRUE(emulator.WaitForFrames(1, 1s));
    const auto took = emulator.Frames()[0].answeredAt - emulator.Frames()[0].at;
    // (268 + 6) * 10 / 19200 s is 142.7 ms, rounded down for the lower bound.
    EXPECT_GE(took, 142ms);
    EXPECT_LT(took, 1s);

    emulator.SetPacing(0);
    // Without this, entry 0 would still be the paced block.
    emulator.ClearFrames();
    EXPECT_EQ(Exchange(0x33), MakeFrame({0x14}));
    EXPECT_LT(emulator.Frames()[0].answeredAt - emulator.Frames()[0].at, 100ms);
}

} // namespace
