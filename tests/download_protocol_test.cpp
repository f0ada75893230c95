// The block download against the emulator: frames, block sizes, skipped blocks, refusals,
// failures and the finish.
#include "tests/support/ConsoleFixture.h"
#include "tests/support/HexFiles.h"

#include "download/HexReading.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const emu::Bytes CheckMode = {0x02, 0x03, 0x07, 0x50, 0x00, 0xB7, 0x6C};
const emu::Bytes GetBlockSize = {0x02, 0x03, 0x07, 0x50, 0x01, 0x3E, 0x7D};
const emu::Bytes Finish = {0x02, 0x03, 0x07, 0x50, 0x03, 0x2C, 0x5E};
const Lines ReadingLines = {"Preparation data...", "** OK.", "Programming data to BV..."};
const std::string BankOne = HexRecord(0x0000, 0x02, {0x10, 0x00});

// A reply frame whose Sync is not 0x02, with a right CRC.
emu::Bytes WithSync(std::uint8_t sync, const emu::Bytes& data) {
    emu::Bytes frame = emu::MakeFrame(data);
    frame[0] = sync;
    frame.resize(frame.size() - 2);
    const std::uint16_t crc = emu::Crc16(frame);
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    return frame;
}

// A good reply without a data byte. The Address is not tested, and these are chosen so that
// the CRC's low byte, where a data byte would stand, reads as 0xE0 (0x6C) or 0x28 (0x63).
emu::Bytes WithoutData(std::uint8_t address) {
    emu::Bytes frame{0x02, address, 0x05};
    const std::uint16_t crc = emu::Crc16(frame);
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    return frame;
}

std::uint32_t BlockAddressOf(const emu::Bytes& frame) {
    return frame[7] | frame[8] << 8 | static_cast<std::uint32_t>(frame[9]) << 16;
}

class Download : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    int Run(const std::string& text) {
        const std::vector<std::uint8_t> file = FileBytes(text);
        QElapsedTimer timer;
        timer.start();
        const int result = form->DownloadHexFile(file);
        tookMs = timer.elapsed();
        return result;
    }

    // The write-block frames that came, in order.
    std::vector<emu::Bytes> Blocks() const {
        std::vector<emu::Bytes> out;
        for (const auto& f : Sent())
            if (f.size() > 7 && f[2] == 0)
                out.push_back(f);
        return out;
    }

    // Every block that holds data reached the emulator's memory as the image holds it, and
    // nothing else did.
    void ExpectMemoryIsTheImage() {
        const emu::Bytes memory = emulator.Memory();
        ASSERT_EQ(memory.size(), HexImageSize);
        EXPECT_TRUE(memory == form->HexImage) << "the emulator's memory differs from the image";
    }

    // The blocks at these addresses reached the emulator's memory as the image holds them.
    void ExpectBlocksInMemory(const std::vector<std::uint32_t>& addresses, std::size_t blockSize) {
        const emu::Bytes memory = emulator.Memory();
        for (std::uint32_t at : addresses)
            EXPECT_TRUE(std::equal(memory.begin() + at, memory.begin() + at + blockSize,
                                   form->HexImage.begin() + at))
                << "block at " << at;
    }

    qint64 tookMs = 0;
};

TEST_F(Download, SendsEveryBlockThatHoldsDataAndFinishes) {
    const auto low = Counting(16, 0x40);
    const auto high = Counting(3, 0x80);
    // Block 0 and block 20 hold data; the 19 between are left out without a pause.
    const int result = Run(HexData(0x0000, low) + HexData(0x1410, high) + HexEnd);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Log(), ReadingLines);

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], CheckMode);
    EXPECT_EQ(sent[1], GetBlockSize);
    EXPECT_EQ(sent[4], Finish);
    EXPECT_EQ(emulator.BlockAddresses(), (std::vector<std::uint32_t>{0x0000, 0x1400}));
    for (const auto& block : Blocks())
        EXPECT_EQ(block.size(), 268u);
    ExpectMemoryIsTheImage();
    EXPECT_EQ(
        std::vector<std::uint8_t>(form->HexImage.begin() + 0x1410, form->HexImage.begin() + 0x1413),
        high);

    // A pause before the block size, each block and the finish; none for a skipped block.
    const auto frames = emulator.Frames();
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].at - frames[i - 1].answeredAt, 95ms) << "before frame " << i;
    EXPECT_LT(frames[3].at - frames[2].answeredAt, 1000ms);
    // The bar counts every block, sent or skipped.
    EXPECT_EQ(form->ProgBarMain->maximum(), 21);
    EXPECT_EQ(form->ProgBarMain->value(), 21);
}

TEST_F(Download, BlockSizeComesFromTheLowFiveBits) {
    const struct {
        std::uint8_t sizeByte;
        std::string file;
        std::vector<std::uint32_t> addresses;
        std::size_t frameSize;
    } cases[] = {
        {0x28, HexData(0x0100, Counting(16)) + HexEnd, {0x0100}, 268},
        // The highest byte, 0x2FF, lies in the second block of 512.
        {0x09,
         HexData(0x0000, Counting(16)) + HexData(0x02F0, Counting(16)) + HexEnd,
         {0x0000, 0x0200},
         524},
        // Blocks of one byte: the 253 other blocks of the page are left out.
        {0x00, HexData(0x0000, {0x00, 0x01, 0x02}) + HexEnd, {0, 1, 2}, 13},
        // Bank 1 starts at block 256 of 256 bytes and at block 128 of 512.
        {0x08, BankOne + HexData(0x0000, Counting(16)) + HexEnd, {0x10000}, 268},
        {0x09, BankOne + HexData(0x0000, Counting(16)) + HexEnd, {0x10000}, 524},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.sizeByte));
        emulator.SetBlockSizeByte(c.sizeByte);
        emulator.ClearFrames();
        const auto before = emulator.BlockAddresses().size();
        ASSERT_EQ(Run(c.file), 0);
        const auto addresses = emulator.BlockAddresses();
        EXPECT_EQ(std::vector<std::uint32_t>(addresses.begin() + before, addresses.end()),
                  c.addresses);
        for (const auto& block : Blocks())
            EXPECT_EQ(block.size(), c.frameSize);
        ExpectBlocksInMemory(c.addresses, c.frameSize - 12);
    }
}

TEST_F(Download, ImageWithoutStoredBytesSendsNoBlock) {
    ASSERT_EQ(Run(HexData(0x0100, {}) + HexEnd), 0);
    EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{CheckMode, GetBlockSize, Finish}));
}

TEST_F(Download, RefusedBlockGoesAgainTwoPausesLater) {
    emulator.QueueDownloadReply(0x02, emu::Reply::Raw({0x02, 0x03, 0x06, 0xE1, 0x45, 0x74}));
    ASSERT_EQ(Run(HexData(0x0000, Counting(16)) + HexEnd), 0);
    const auto frames = emulator.Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[2].frame, frames[3].frame) << "built again in full";
    EXPECT_GE(frames[3].at - frames[2].answeredAt, 195ms);
    EXPECT_EQ(frames[4].frame, Finish);
    ExpectMemoryIsTheImage();
}

TEST_F(Download, FourRefusalsEndTheDownloadWithoutFinish) {
    // Every way of not accepting: another byte, another Sync, no data byte at all.
    emulator.QueueDownloadReply(0x02, emu::Reply::Frame({0xE1}));
    emulator.QueueDownloadReply(0x02, emu::Reply::Raw(WithSync(0x03, {0xE0})));
    emulator.QueueDownloadReply(0x02, emu::Reply::Raw(WithoutData(0x6C)));
    emulator.QueueDownloadReply(0x02, emu::Reply::Frame({0x00, 0xE0}));
    EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + HexData(0x0200, Counting(16)) + HexEnd), 1);
    ASSERT_EQ(Blocks().size(), 4u);
    for (const auto& block : Blocks())
        EXPECT_EQ(BlockAddressOf(block), 0u);
    EXPECT_NE(Sent().back(), Finish);
    EXPECT_EQ(Sent().size(), 6u);
}

TEST_F(Download, BlockFailureEndsAtOnce) {
    const struct {
        const char* what;
        emu::Reply reply;
    } cases[] = {
        {"no answer", emu::Reply::None()},
        {"wrong CRC", emu::Reply::BadCrc({0xE0})},
        {"invalid command", emu::Reply::InvalidCommand()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulator.ClearFrames();
        emulator.QueueDownloadReply(0x02, c.reply);
        EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + HexData(0x0200, Counting(16)) + HexEnd), 1);
        // Check, block size, the one block; no second attempt, no further block, no finish.
        EXPECT_TRUE(emulator.WaitForFrames(3, 100ms));
        EXPECT_FALSE(emulator.WaitForFrames(4, 300ms));
        EXPECT_LT(tookMs, 3000);
    }
}

TEST_F(Download, FinishMustBeAccepted) {
    const struct {
        const char* what;
        emu::Reply reply;
        int result;
    } cases[] = {
        {"accepted", emu::Reply::Raw({0x02, 0x03, 0x06, 0xE0, 0xCC, 0x65}), 0},
        {"refused", emu::Reply::Frame({0xE1}), 1},
        {"other Sync", emu::Reply::Raw(WithSync(0x03, {0xE0})), 1},
        {"no data byte", emu::Reply::Raw(WithoutData(0x6C)), 1},
        {"no answer", emu::Reply::None(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulator.ClearFrames();
        emulator.QueueDownloadReply(0x03, c.reply);
        EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + HexEnd), c.result);
        EXPECT_EQ(Sent().back(), Finish);
        EXPECT_EQ(Sent().size(), 4u);
    }
}

TEST_F(Download, ModeCheckAndBlockSizeFailuresSendNothingMore) {
    const std::string file = HexData(0x0000, Counting(16)) + HexEnd;
    const struct {
        const char* what;
        std::uint8_t sub;
        emu::Reply reply;
        std::size_t sent;
    } cases[] = {
        {"check: invalid command", 0x00, emu::Reply::InvalidCommand(), 1},
        {"check: other Sync", 0x00, emu::Reply::Raw(WithSync(0x03, {0x00})), 1},
        {"check: wrong CRC", 0x00, emu::Reply::BadCrc({0x00}), 1},
        {"size: no answer", 0x01, emu::Reply::None(), 2},
        {"size: other Sync", 0x01, emu::Reply::Raw(WithSync(0x03, {0x08})), 2},
        {"size: no data byte", 0x01, emu::Reply::Raw(WithoutData(0x63)), 2},
        {"size: 1024 bytes", 0x01, emu::Reply::Frame({0x0A}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulator.ClearFrames();
        ClearLog();
        emulator.QueueDownloadReply(c.sub, c.reply);
        EXPECT_EQ(Run(file), 1);
        EXPECT_FALSE(emulator.WaitForFrames(c.sent + 1, 200ms));
        EXPECT_EQ(Sent().size(), c.sent);
        EXPECT_TRUE(Log().empty());
    }
}

TEST_F(Download, AnswersAroundTheirLimits) {
    // Limits: 500 ms for the check and the block size, 1.5 s a block, 1 s for the finish.
    // Inside at about 80 % of the limit, past at about 130 %: a limit that long fails.
    const struct {
        const char* what;
        std::uint8_t sub;
        std::uint8_t data;
        std::chrono::milliseconds delay;
        int result;
        std::size_t sent;
    } cases[] = {
        {"check inside", 0x00, 0xE0, 400ms, 0, 4},  {"check past", 0x00, 0xE0, 650ms, 1, 1},
        {"size inside", 0x01, 0x08, 400ms, 0, 4},   {"size past", 0x01, 0x08, 650ms, 1, 2},
        {"block inside", 0x02, 0xE0, 1200ms, 0, 4}, {"block past", 0x02, 0xE0, 1950ms, 1, 3},
        {"finish inside", 0x03, 0xE0, 800ms, 0, 4}, {"finish past", 0x03, 0xE0, 1300ms, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emulator.ClearFrames();
        emulator.QueueDownloadReply(c.sub, emu::Reply::Frame({c.data}, c.delay));
        EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + HexEnd), c.result);
        ASSERT_TRUE(emulator.WaitForLastAnswer(3000ms));
        EXPECT_EQ(Sent().size(), c.sent);
        EXPECT_EQ(Sent().back()[4], c.result == 0 ? 0x03 : c.sub);
    }
}

// The pause before a block and before the finish is a plain sleep: a zero-time timer and a
// posted event, started as the bar counts the block before, wait for the next reply's wait,
// so the next frame is out by the time they run.
TEST_F(Download, PausesHandleNoMessages) {
    // Slow enough that the reply waits get to handle messages at all.
    for (const std::uint8_t sub : {0x02, 0x02, 0x03})
        emulator.QueueDownloadReply(sub, emu::Reply::Frame({0xE0}, 100ms));
    bool nextOut[2][2] = {};
    QObject scope; // ends every connection and pending call below with the test
    QObject::connect(form->ProgBarMain, &QProgressBar::valueChanged, &scope, [&](int value) {
        // The HEX reading counts lines on the same bar, before any block is out.
        if (value < 1 || value > 2 || emulator.BlockAddresses().size() < std::size_t(value))
            return;
        // Check, block size, then block 0, block 1 and the finish.
        const std::size_t next = 3 + value;
        bool* out = nextOut[value - 1];
        QTimer::singleShot(0, &scope,
                           [&, out, next] { out[0] = emulator.WaitForFrames(next, 1s); });
        QMetaObject::invokeMethod(
            &scope, [&, out, next] { out[1] = emulator.WaitForFrames(next, 1s); },
            Qt::QueuedConnection);
    });
    ASSERT_EQ(Run(HexData(0x0000, Counting(16)) + HexData(0x0100, Counting(16)) + HexEnd), 0);
    ASSERT_EQ(Sent().size(), 5u);
    EXPECT_TRUE(nextOut[0][0] && nextOut[0][1]) << "before block 1";
    EXPECT_TRUE(nextOut[1][0] && nextOut[1][1]) << "before the finish";
}

TEST_F(Download, ModeCheckTakesAnyGoodReply) {
    emulator.QueueDownloadReply(0x00, emu::Reply::Frame({0x55, 0x66, 0x77}));
    EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + HexEnd), 0);
}

TEST_F(Download, UnreadableFileEndsBeforeAnyBlock) {
    EXPECT_EQ(Run(HexData(0x0000, Counting(16)) + "\n" + HexEnd), 2);
    EXPECT_EQ(Log(), Lines{"Preparation data..."});
    EXPECT_FALSE(emulator.WaitForFrames(3, 300ms));
    EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{CheckMode, GetBlockSize}));
}

} // namespace
