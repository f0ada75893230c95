// A statistics reply turned into nodes: the checks that refuse a reply, the information
// nodes, the counters, and the number of nodes for every count of denominations.
#include "statistics/StatisticsNodes.h"
#include "statistics/StatisticsTree.h"
#include "tests/emulator/StatisticsData.h"
#include "tests/support/StatisticsTemplate.h"
#include "ui_StatFormUnit.h"

#include <QDialog>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <random>

namespace {

using emu::Bytes;

// 401 nodes are there whatever the count, and each denomination adds 110: 401 for none, 621 for
// two, 2601 for twenty.
std::size_t NodeCount(std::size_t denominations) {
    return 401 + 110 * denominations;
}

StatisticsNodes Decode(const Bytes& frame) {
    // A span of fixed size takes the length on trust, so it is compared first. Callers pass
    // temporaries and read the nodes later, so the nodes must hold no reference into the frame.
    EXPECT_EQ(frame.size(), StatisticsReply::FrameLength);
    return DecodeStatistics(std::span<const std::uint8_t, StatisticsReply::FrameLength>(
        frame.data(), StatisticsReply::FrameLength));
}

emu::StatisticsContent WithDenominations(std::size_t count) {
    emu::StatisticsContent content;
    content.denominations.clear();
    // The first value runs from 1 to 9 and starts over, so the tenth denomination has 1 again.
    for (std::size_t k = 0; k < count; ++k)
        content.denominations.push_back({static_cast<std::uint8_t>(1 + k % 9), 1});
    return content;
}

// The frame of a record with one byte changed.
Bytes WithByte(Bytes record, std::size_t offset, std::uint8_t value) {
    // Changed before framing, so the CRC fits the altered record and a refusal comes from the
    // byte, not from the checksum.
    record[offset] = value;
    return emu::MakeFrame(record);
}

struct CheckCase {
    const char* name;
    Bytes frame;
    StatisticsCheck check;
};

TEST(StatisticsNodes, RepliesThatAreNotOneWholeRecordOfTheKnownTypeAreRefused) {
    const Bytes record = emu::StatisticsRecord();
    Bytes longer = record;
    longer.push_back(0);
    Bytes shorter(record.begin(), record.end() - 1);
    emu::StatisticsContent type4;
    type4.type = 4;
    const CheckCase cases[] = {
        {"good", emu::MakeFrame(record), StatisticsCheck::Good},
        {"20 denominations", emu::MakeFrame(emu::StatisticsRecord(WithDenominations(20))),
         StatisticsCheck::Good},
        {"no denomination", emu::MakeFrame(emu::StatisticsRecord(WithDenominations(0))),
         StatisticsCheck::Good},
        {"invalid-command reply", emu::MakeFrame({0x30}), StatisticsCheck::NotWhole},
        {"one byte more", emu::MakeFrame(longer), StatisticsCheck::NotWhole},
        {"one byte less", emu::MakeFrame(shorter), StatisticsCheck::NotWhole},
        {"type 4", emu::MakeFrame(emu::StatisticsRecord(type4)), StatisticsCheck::WrongType},
        {"type 0", WithByte(record, StatisticsReply::StatisticsTypePos, 0),
         StatisticsCheck::WrongType},
        {"21 denominations", WithByte(record, StatisticsReply::DenominationCountPos, 21),
         StatisticsCheck::TooManyDenominations},
        {"255 denominations", WithByte(record, StatisticsReply::DenominationCountPos, 255),
         StatisticsCheck::TooManyDenominations},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(CheckStatisticsReply(c.frame), c.check) << c.name;

    // A short reply in a large buffer is refused whatever the buffer holds behind it.
    Bytes buffer = emu::MakeFrame(record);
    buffer.resize(10000);
    const Bytes invalid = emu::MakeFrame({0x30});
    // Overwrites just the first six bytes. The count and type at indexes 8 and 9 are still those
    // of a good record, so a check that looked at them alone would pass the reply.
    std::copy(invalid.begin(), invalid.end(), buffer.begin());
    EXPECT_EQ(CheckStatisticsReply(buffer), StatisticsCheck::NotWhole);
}

TEST(StatisticsNodes, InformationNodesAndTextFields) {
    emu::StatisticsContent content;
    // The length is given so that the zero byte stays in the string; the node's text ends before
    // it.
    content.countryCode = std::string("RU\0", 3);
    content.serialNumber = "AB345678901Z";
    StatisticsNodes nodes = Decode(emu::MakeFrame(emu::StatisticsRecord(content)));
    EXPECT_EQ(
        nodes.info,
        (std::array<std::string, 5>{
            "Country Code -  RU", "Total number of denominations -  2", "Type of statistics -  5",
            "Date and time of last clearing : 2004/5/28 9:7:3", "Serial number: AB345678901Z"}));

    content.countryCode = "USA";
    // The literal is in two parts because \0 followed directly by 118 would be read as the octal
    // escape \011. The field has 12 characters, and its text ends at the zero byte.
    content.serialNumber = std::string("VX240\0"
                                       "118734",
                                       12);
    // Values no calendar has are printed as plain unsigned numbers, 0xFFFF as 65535 and 0xC8 as
    // 200, with no range check.
    content.year = 0xFFFF;
    content.month = 0xC8;
    content.second = 0xFF;
    content.denominations.assign(20, {1, 0});
    nodes = Decode(emu::MakeFrame(emu::StatisticsRecord(content)));
    EXPECT_EQ(nodes.info[0], "Country Code -  USA");
    EXPECT_EQ(nodes.info[1], "Total number of denominations -  20");
    EXPECT_EQ(nodes.info[3], "Date and time of last clearing : 65535/200/28 9:7:255");
    EXPECT_EQ(nodes.info[4], "Serial number: VX240");

    // A name that fills its 20 characters is taken whole.
    content.currencyName = "ABCDEFGHIJKLMNOPQRST";
    nodes = Decode(emu::MakeFrame(emu::StatisticsRecord(content)));
    EXPECT_EQ(nodes.block500[0][0].text, "1 ABCDEFGHIJKLMNOPQRST");
}

// Counter bytes are unsigned; 16-bit counters are little-endian.
TEST(StatisticsNodes, CountersAreUnsigned) {
    Bytes record = emu::StatisticsRecord();
    auto put16 = [&](std::size_t at, std::uint8_t low, std::uint8_t high) {
        record[at] = low;
        record[at + 1] = high;
    };
    // Fifteen samples of 179 bytes start at 32, the highest number first, so sample 15 is at 32
    // and sample 1 at 32 + 14 * 179 = 2538. The current sample follows at 2717. The 500-bill
    // samples run the same way from 2896 in steps of 66 up to 4216, where the 50-bill ones begin.
    put16(2717, 0x34, 0x12);            // current sample, inserted bills
    put16(32 + 14 * 179, 0xFF, 0xFF);   // sample 1, inserted bills
    record[32 + 166] = 0xC8;            // sample 15, magnetic channel failures
    record[2717 + 178] = 0xFF;          // current sample, jams at exit sensor
    record[2896 + 19 * 66 + 65] = 0xC8; // 500-bill sample 1, total jams
    record[4216] = 0xFF;                // 50-bill sample 20
    StatisticsNodes nodes = Decode(emu::MakeFrame(record));
    // The nodes go the other way round: the current sample first, then samples 1 to 15. The bytes
    // 34 12 make 0x1234, which is 4660. Read as signed, 0xC8 would show as -56 instead of 200.
    EXPECT_EQ(nodes.block10000[0][0].text, "Current Sample -  4660");
    EXPECT_EQ(nodes.block10000[0][1].text, "1 Sample -  65535");
    EXPECT_EQ(nodes.block10000[7][15].text, "15 Sample -  200");
    EXPECT_EQ(nodes.block10000[19][0].text, "Current Sample -  255");
    EXPECT_EQ(nodes.block500[7][0].text, "1 Sample -  200");
    EXPECT_EQ(nodes.block50[0][19].text, "20 Sample -  255");
}

TEST(StatisticsNodes, NoDenominationMakesNoDenominationNode) {
    StatisticsNodes nodes = Decode(emu::MakeFrame(emu::StatisticsRecord(WithDenominations(0))));
    EXPECT_EQ(nodes.Count(), NodeCount(0));
    // These groups, and the first two of the 500-bill block, hold nodes per denomination and are
    // empty without one. The other counters remain, such as the 16 nodes for the current sample
    // and samples 1 to 15.
    for (std::size_t c = 1; c <= 4; ++c)
        EXPECT_TRUE(nodes.block10000[c].empty()) << c;
    EXPECT_TRUE(nodes.block500[0].empty());
    EXPECT_TRUE(nodes.block500[1].empty());
    EXPECT_EQ(nodes.block10000[0].size(), 16u);
    EXPECT_EQ(nodes.block500[2].size(), 20u);
}

// Random replies, whole or not, of any type and count: each is refused as its check says or
// gives exactly its count of nodes. The buffers end where the replies end, so a read outside
// a reply shows in the sanitizer build.
TEST(StatisticsNodes, RandomReplies) {
    // The seed is fixed, so each run draws the same replies and a failing round can be repeated.
    std::mt19937 random(20040528);
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    QDialog window;
    Ui::StatFormUi ui;
    ui.setupUi(&window);
    const std::size_t templateNodes = TemplateLines().size();
    int good = 0;
    int refused[4] = {};
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        Bytes frame;
        // Shape 0 is a short random message, 1 a record cut to 300 bytes or more, 2 one that is
        // too long, and 3 to 9 a record of the right length.
        const unsigned shape = below(10);
        if (shape == 0) {
            Bytes data(1 + below(240));
            for (auto& b : data)
                b = static_cast<std::uint8_t>(random());
            frame = emu::MakeFrame(data);
        } else {
            Bytes record(StatisticsReply::RecordLength);
            for (auto& b : record)
                b = static_cast<std::uint8_t>(random());
            // Four times in five the type is set right, and so is the count below; otherwise the
            // random byte stays. With 7 shapes in 10 whole, some 450 of the 1000 replies come out
            // good.
            if (below(5) != 0)
                record[StatisticsReply::StatisticsTypePos] = StatisticsReply::StatisticsTypeKnown;
            if (below(5) != 0)
                record[StatisticsReply::DenominationCountPos] =
                    static_cast<std::uint8_t>(below(21));
            if (shape == 1)
                record.resize(StatisticsReply::RecordLength - 1 -
                              below(StatisticsReply::RecordLength - 300));
            else if (shape == 2)
                record.resize(StatisticsReply::RecordLength + 1 + below(5000));
            frame = emu::MakeFrame(record);
        }
        const StatisticsCheck check = CheckStatisticsReply(frame);
        const bool whole = frame.size() == StatisticsReply::FrameLength;
        // The positions are written out rather than taken from StatisticsReply, so the expectation
        // does not share its constants. Five header bytes precede the record. A frame that is not
        // whole may be too short to index.
        const std::uint8_t type = whole ? frame[5 + 4] : 0;
        const std::uint8_t count = whole ? frame[5 + 3] : 0;
        // The order is part of the expectation: a reply with both a wrong type and too high a
        // count has to give WrongType.
        if (!whole) {
            EXPECT_EQ(check, StatisticsCheck::NotWhole);
        } else if (type != 5) {
            EXPECT_EQ(check, StatisticsCheck::WrongType);
        } else if (count > 20) {
            EXPECT_EQ(check, StatisticsCheck::TooManyDenominations);
        } else {
            ASSERT_EQ(check, StatisticsCheck::Good);
            const StatisticsNodes nodes = Decode(frame);
            ASSERT_EQ(nodes.Count(), NodeCount(count));
            // Now and then through the window's tree too.
            if (good % 25 == 0) {
                // The same tree is used for many replies, so the count fits only if ShowStatistics
                // removes the nodes of the previous one.
                ShowStatistics(ui.TreeView1, nodes);
                ASSERT_EQ(TreeLines(ui.TreeView1).size(), templateNodes + NodeCount(count));
            }
            ++good;
        }
        ++refused[static_cast<int>(check)];
    }
    // Every way of refusing came up, and most replies were good.
    EXPECT_GT(good, 400);
    for (int way = 1; way < 4; ++way)
        EXPECT_GT(refused[way], 30) << way;
}

} // namespace
