#include "download/HexCheck.h"
#include "download/HexReading.h"
#include "support/HexFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the image and the progress beside the reading, so that a test can look at all three after
// the call.
struct Outcome {
    HexReading reading;
    std::vector<std::uint8_t> image;
    RecordingProgress progress;
};

// Reads into an image that an earlier download left full of zeros.
Outcome Read(const std::string& text) {
    Outcome out;
    // The image must have exactly HexImageSize bytes: another size is refused with result 2,
    // whatever the file holds.
    out.image.assign(HexImageSize, 0x00);
    const auto file = FileBytes(text);
    out.reading = ReadHexImage(file, out.image, out.progress);
    return out;
}

// The image of a reading that stored the bytes at these image indices, 0xFF elsewhere.
class Model {
  public:
    Model() : bytes_(HexImageSize, 0xFF) {}
    // Returns the model itself so that calls can be chained; a later Put overwrites an earlier one
    // where they overlap. The copy checks no bounds: index plus the data's size must stay within
    // HexImageSize.
    Model& Put(std::uint32_t index, const std::vector<std::uint8_t>& data) {
        std::copy(data.begin(), data.end(), bytes_.begin() + index);
        return *this;
    }
    // The first index where the image differs, -1 when none does.
    long DifferenceIn(const std::vector<std::uint8_t>& image) const {
        // This form of mismatch takes its length from the model alone, so the image must be at
        // least HexImageSize long, as Read() makes it.
        const auto [a, b] = std::mismatch(bytes_.begin(), bytes_.end(), image.begin());
        return a == bytes_.end() ? -1 : a - bytes_.begin();
    }

  private:
    std::vector<std::uint8_t> bytes_;
};

// The data of a full record, the largest number of bytes that one record stores.
const auto Sixteen = Counting(16, 0xA0);

// The highest byte is the record's address plus 15: 0x0100 + 0x0F = 0x010F.
TEST(HexReading, StoresTheSixteenByteFormWithEitherEndingAndClearsTheRest) {
    for (const char* ending : {"\n", "\r\n"}) {
        const auto out = Read(HexData(0x0100, Sixteen, ending) + HexEnd);
        ASSERT_EQ(out.reading.result, 0) << ending;
        EXPECT_EQ(Model().Put(0x0100, Sixteen).DifferenceIn(out.image), -1);
        EXPECT_EQ(out.reading.lastAddress, 0x0100);
        EXPECT_EQ(out.reading.highestByte, 0x010Fu);
        EXPECT_FALSE(out.reading.highBank);
    }
}

TEST(HexReading, CountsOfSixteenAndMoreTakeSixteenBytesWhateverTheType) {
    // Count 0x20 with type 0x01: still sixteen data bytes, and the reading goes on.
    const auto out =
        Read(HexRecord(0x0040, 0x01, Sixteen, "\n", 0x20) + HexData(0x0200, {0x11}) + HexEnd);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(Model().Put(0x0040, Sixteen).Put(0x0200, {0x11}).DifferenceIn(out.image), -1);
}

TEST(HexReading, ShortCountsStoreTheirBytesAndNoneForZeroOrNegative) {
    // A count of 0x80 is -128 as a signed byte, so it does not fall under the sixteen-byte form
    // although 0x80 is above 16.
    const auto out = Read(HexData(0x0300, {1, 2, 3}) + HexRecord(0x0400, 0x00, {}, "\n", 0x80) +
                          HexData(0x0200, {}) + HexEnd);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(Model().Put(0x0300, {1, 2, 3}).DifferenceIn(out.image), -1);
    // The empty record still counts as the last one taken as data.
    EXPECT_EQ(out.reading.lastAddress, 0x0200);
    // 0x0300 + 3 - 1. The record at 0x0400 stored nothing, so its higher address does not count.
    EXPECT_EQ(out.reading.highestByte, 0x0302u);
}

TEST(HexReading, HighestByteIsTheHighestStoredNotTheLastRecord) {
    // The middle record reaches highest: 0x12FF + 15 = 0x130E. It also overwrites the byte that
    // the first record put at 0x1300, and the last record lies far below both.
    const auto out =
        Read(HexData(0x1300, {7}) + HexData(0x12FF, Sixteen) + HexData(0x0100, {1}) + HexEnd);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(out.reading.highestByte, 0x130Eu);
    EXPECT_EQ(out.reading.lastAddress, 0x0100);
}

// One row of the bank table. highBank is looked at only when result is 0, so its value in the
// refused rows has no effect.
struct BankCase {
    const char* what;
    std::string records; // before a one-byte data record at 0x0010
    int result;
    bool highBank;
};

class HexReadingBanks : public ::testing::TestWithParam<BankCase> {};

TEST_P(HexReadingBanks, SelectTheBankOfTheFollowingData) {
    const auto& c = GetParam();
    // The same record address, 0x0010, is used in each case; only the records before it decide
    // whether the byte lands at image index 0x0010 or one bank higher.
    const auto out = Read(c.records + HexData(0x0010, {0x5A}) + HexEnd);
    ASSERT_EQ(out.reading.result, c.result) << c.what;
    if (c.result == 0) {
        EXPECT_EQ(out.reading.highBank, c.highBank) << c.what;
        EXPECT_EQ(out.image[(c.highBank ? HexBankSize : 0) + 0x0010], 0x5A) << c.what;
    }
}

// A segment value counts in steps of 16 bytes and a linear one in steps of 65536, so segment
// 0x1000 and linear 0x0001 both mean 0x10000, the start of bank 1.
const std::string Segment0 = HexRecord(0, 0x02, {0x00, 0x00});
const std::string Segment1 = HexRecord(0, 0x02, {0x10, 0x00});
const std::string Linear0 = HexRecord(0, 0x04, {0x00, 0x00});
const std::string Linear1 = HexRecord(0, 0x04, {0x00, 0x01});
// 0xFFF8 + 16 = 0x10008: the data itself runs into bank 1, with no address record.
const std::string RunToBank1 = HexData(0xFFF8, Sixteen);

// Segment 0x1080 means 0x10800, which lies inside the image but is no bank start, and is refused.
// Linear 0x0100 has a low byte of zero, so it would pass for bank 0 if its high byte were left
// out.
INSTANTIATE_TEST_SUITE_P(
    Records, HexReadingBanks,
    ::testing::Values(
        BankCase{"no address record", "", 0, false}, BankCase{"segment 0x0000", Segment0, 0, false},
        BankCase{"segment 0x1000", Segment1, 0, true},
        BankCase{"segment 0x1000 twice", Segment1 + Segment1, 0, true},
        BankCase{"linear 0x0000", Linear0, 0, false}, BankCase{"linear 0x0001", Linear1, 0, true},
        BankCase{"a run over 0xFFFF", RunToBank1, 0, true},
        BankCase{"a run over 0xFFFF, then segment 0x1000", RunToBank1 + Segment1, 0, true},
        // No way back to bank 0, and nothing above bank 1.
        BankCase{"segment 0x1000, then 0x0000", Segment1 + Segment0, 2, false},
        BankCase{"linear 0x0001, then 0x0000", Linear1 + Linear0, 2, false},
        BankCase{"a run over 0xFFFF, then linear 0x0000", RunToBank1 + Linear0, 2, false},
        BankCase{"segment 0x2000", HexRecord(0, 0x02, {0x20, 0x00}), 2, false},
        BankCase{"segment 0x1080", HexRecord(0, 0x02, {0x10, 0x80}), 2, false},
        BankCase{"linear 0x0002", HexRecord(0, 0x04, {0x00, 0x02}), 2, false},
        BankCase{"linear 0x0100", HexRecord(0, 0x04, {0x01, 0x00}), 2, false}));

TEST(HexReading, ARunOverTheEndOfBankZeroGoesOnInBankOne) {
    // Eight bytes fit below 0x10000 and eight go above it, so the highest is 0xFFF8 + 15 =
    // 0x10007. The last address is a signed 16-bit value: 0xFFF8 reads as -8.
    const auto over = Read(HexData(0xFFF8, Sixteen) + HexEnd);
    ASSERT_EQ(over.reading.result, 0);
    EXPECT_EQ(Model().Put(0xFFF8, Sixteen).DifferenceIn(over.image), -1);
    EXPECT_TRUE(over.reading.highBank);
    EXPECT_EQ(over.reading.lastAddress, -8);
    EXPECT_EQ(over.reading.highestByte, 0x10007u);

    // A record that ends exactly at 0xFFFF stores nothing in bank 1 but already selects it for the
    // data that follows.
    const auto exact = Read(HexData(0xFFF0, Sixteen) + HexEnd);
    ASSERT_EQ(exact.reading.result, 0);
    EXPECT_EQ(Model().Put(0xFFF0, Sixteen).DifferenceIn(exact.image), -1);
    EXPECT_TRUE(exact.reading.highBank);
    EXPECT_EQ(exact.reading.lastAddress, -16);
    EXPECT_EQ(exact.reading.highestByte, 0xFFFFu);
}

TEST(HexReading, BankOneEndsTheImage) {
    // 0x10000 + 0xFFF0 + 15 = 0x1FFFF, the last index of the image.
    const auto exact = Read(Segment1 + HexData(0xFFF0, Sixteen) + HexEnd);
    ASSERT_EQ(exact.reading.result, 0);
    EXPECT_EQ(Model().Put(0x1FFF0, Sixteen).DifferenceIn(exact.image), -1);
    EXPECT_EQ(exact.reading.highestByte, 0x1FFFFu);
    EXPECT_EQ(exact.reading.lastAddress, -16);

    // Going on at the start of bank 1 would overwrite what is there.
    const auto past = Read(Segment1 + HexData(0x0000, {0x42}) + HexData(0xFFF8, Sixteen) + HexEnd);
    EXPECT_EQ(past.reading.result, 2);
    // A refused reading does not undo its work: the byte stored before the failing record is still
    // in the image.
    EXPECT_EQ(past.image[HexBankSize], 0x42);
}

TEST(HexReading, StartAddressRecordsArePassedOver) {
    const auto out = Read(HexData(0x0100, Sixteen) + HexRecord(0, 0x03, {0, 0, 0x12, 0x34}) +
                          HexRecord(0, 0x05, {0, 0, 0x12, 0x34}) + HexEnd);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(Model().Put(0x0100, Sixteen).DifferenceIn(out.image), -1);
    // Start address records do not count as data, so the last address stays that of the data
    // record.
    EXPECT_EQ(out.reading.lastAddress, 0x0100);
}

TEST(HexReading, ReadsOtherCharactersAsZero) {
    std::string line = HexData(0x0010, Sixteen);
    // Characters 3 and 4 are the address's high byte, behind the colon and the two count digits.
    // Small letters are not taken as digits, so each reads as 0.
    line.replace(3, 2, "ab"); // the address 0xAB10 read as 0x0010
    const auto out = Read(line + HexEnd);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(Model().Put(0x0010, Sixteen).DifferenceIn(out.image), -1);
}

TEST(HexReading, EndsAtTheEndRecordWithoutReadingFurther) {
    const auto out = Read(HexData(0x0100, {1}) + HexEnd + "garbage\n\n" + HexData(0x0200, {2}));
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(Model().Put(0x0100, {1}).DifferenceIn(out.image), -1);
    // Two lines taken: the data record and the end record.
    EXPECT_EQ(out.progress.position, 2);
}

TEST(HexReading, ProgressMaxIsTheSizeBy45AndEachLineTakenCounts) {
    std::string file;
    for (int i = 0; i < 99; ++i) {
        // One colon, 2 count, 4 address, 2 type, 32 data and 2 checksum characters, then CR LF.
        file += HexData(static_cast<std::uint16_t>(i * 16), Sixteen, "\r\n"); // 45 bytes
    }
    file += ":00000001FF\r\n";
    // 99 * 45 + 13 = 4468 bytes so far; 32 more make 4500, and 4500 / 45 = 100.
    file += std::string(4500 - file.size(), 'x'); // behind the end record: not read
    const auto out = Read(file);
    ASSERT_EQ(out.reading.result, 0);
    EXPECT_EQ(out.progress.max, 100);
    EXPECT_EQ(out.progress.position, 100);

    // A failing line leaves the position where the lines before it brought it.
    const auto failed = Read(HexData(0, {1}) + HexData(0x10, {2}) + "\n" + HexEnd);
    EXPECT_EQ(failed.reading.result, 2);
    // The whole file is shorter than 45 bytes, so the division gives 0 while the position still
    // counts lines.
    EXPECT_EQ(failed.progress.max, 0);
    EXPECT_EQ(failed.progress.position, 2);
    // A line taken counts even when its record is refused.
    const auto refused = Read(HexData(0, {1}) + HexRecord(0, 0x06, {}) + HexEnd);
    EXPECT_EQ(refused.reading.result, 2);
    EXPECT_EQ(refused.progress.position, 2);
}

struct Refused {
    const char* what;
    std::string file;
};

class HexReadingRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(HexReadingRefused, EndsWithResultTwo) {
    EXPECT_EQ(Read(GetParam().file).reading.result, 2) << GetParam().what;
}

const std::string Data16 = HexData(0x0100, Sixteen);
// The record and checksum characters of a 16-byte line but the last n.
std::string Cut(std::string line, std::size_t n, const char* ending = "\n") {
    // n counts back from the line feed, so with n = 3 the two checksum digits and the last data
    // digit go, which leaves 31 of 32 data characters. The line must hold a line feed with at
    // least n characters before it.
    return line.substr(0, line.find('\n') - n) + ending;
}

// A file without a data record is refused anyway, so where Data16 stands first, the result comes
// from what follows it. Seventeen data bytes make 1 + 8 + 34 + 2 = 45 characters, which puts the
// line feed 46th; a sixteen-byte line with CR LF has it 45th.
INSTANTIATE_TEST_SUITE_P(
    Files, HexReadingRefused,
    ::testing::Values(
        Refused{"an empty file", ""}, Refused{"no end record", Data16},
        Refused{"an end record without a line feed", Data16 + ":00000001FF"},
        Refused{"no data record", HexEnd},
        Refused{"only address records", Segment1 + HexRecord(0, 0x03, {0, 0, 0, 0}) + HexEnd},
        Refused{"a line beginning with a blank", Data16 + " " + HexEnd},
        Refused{"an empty line", Data16 + "\n" + HexEnd},
        Refused{"a line feed as 46th character", HexData(0, Counting(17)) + HexEnd},
        Refused{"a type 0x06", Data16 + HexRecord(0, 0x06, {}) + HexEnd},
        Refused{"a type 0xFF", Data16 + HexRecord(0, 0xFF, {}) + HexEnd},
        // Lines shorter than what their record reads.
        Refused{"16-byte form with 31 data characters", Cut(Data16, 3) + HexEnd},
        Refused{"16-byte form whose 32nd data character is a CR", Cut(Data16, 3, "\r\n") + HexEnd},
        Refused{"count 5 with one data byte", HexRecord(0, 0x00, {1}, "\n", 5) + HexEnd},
        Refused{"':' and the line feed", ":\n" + HexEnd},
        Refused{"a count alone", ":00\n" + HexEnd}, Refused{"no type", ":000000\n" + HexEnd},
        Refused{"half a type", ":0000000\n" + HexEnd},
        Refused{"a segment record without data", Data16 + HexRecord(0, 0x02, {}) + HexEnd},
        Refused{"a linear record with a byte and a half", Data16 + ":02000004000\n" + HexEnd}));

// Records whose checksum matches the bytes they hold, so that the check passes them, but
// that are shorter than what their count and type ask for: a field taken from the checksum
// pair would store it as data, select a bank with it or read it as the type.
class HexReadingShortRecords : public ::testing::TestWithParam<Refused> {};

TEST_P(HexReadingShortRecords, PassTheCheckButEndWithResultTwo) {
    const auto& c = GetParam();
    const auto file = FileBytes(c.file);
    RecordingProgress progress;
    ASSERT_TRUE(CheckHexFile(file, progress)) << c.what;
    const auto out = Read(c.file);
    EXPECT_EQ(out.reading.result, 2) << c.what;
    // Nothing behind the short record is stored.
    EXPECT_EQ(out.image[0x0200], 0xFF) << c.what;
    EXPECT_EQ(out.image[HexBankSize + 0x0200], 0xFF) << c.what;
}

const std::string After = HexData(0x0200, {0x42}) + HexEnd;

INSTANTIATE_TEST_SUITE_P(
    Files, HexReadingShortRecords,
    ::testing::Values(
        Refused{"count 4 with three data bytes", ":04030000001234B3\n" + After},
        Refused{"count 4 with three data bytes, CR LF", ":04030000001234B3\r\n" + After},
        Refused{"count 1 with no data byte", HexRecord(0x0300, 0x00, {}, "\n", 1) + After},
        Refused{"16-byte form with 15 data bytes",
                HexRecord(0x0100, 0x00, Counting(15), "\n", 16) + After},
        Refused{"16-byte form with 15 data bytes, CR LF",
                HexRecord(0x0100, 0x00, Counting(15), "\r\n", 0x20) + After},
        // The checksum 00 would make the segment 0x1000, 01 the upper address 0x0001.
        Refused{"segment record with one byte", HexRecord(0x00ED, 0x02, {0x10}) + After},
        Refused{"linear record with one byte", HexRecord(0x00FA, 0x04, {0x00}) + After},
        Refused{"linear record with one byte, CR LF",
                HexRecord(0x00FA, 0x04, {0x00}, "\r\n") + After},
        // Count and address alone: the checksum 01 would be read as an end record.
        Refused{"four bytes ending in 01", Data16 + ":0000FF01\n" + After},
        Refused{"four bytes ending in 01, CR LF", Data16 + ":0000FF01\r\n" + After}));

TEST(HexReading, RefusesAnImageOfAnotherSize) {
    // Read() sizes its image correctly, so this test calls ReadHexImage itself, with a file that
    // is sound and an image one byte short.
    std::vector<std::uint8_t> image(HexImageSize - 1, 0);
    RecordingProgress progress;
    const auto file = FileBytes(Data16 + HexEnd);
    EXPECT_EQ(ReadHexImage(file, image, progress).result, 2);
}

} // namespace
