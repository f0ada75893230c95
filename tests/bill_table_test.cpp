/*
 * Checks how bill table entries and identification data become display text, and how
 * ClearBeyondReply wipes what a reply leaves behind in a buffer. The bill cases run from raw bytes
 * through ReadBillTableEntry to the short text and the full line, while the limits of the value
 * text are tested on entries built directly. Expected strings are exact, blanks and zero bytes
 * included.
 */
#include "commands/BillTableDecoding.h"
#include "core/ReplyFrame.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The country needs at least three characters, since the first three are read without a length
// test.
BillTableEntry Entry(std::uint8_t value, std::string_view country, std::uint8_t exponent) {
    return BillTableEntry{
        value,
        {std::uint8_t(country[0]), std::uint8_t(country[1]), std::uint8_t(country[2])},
        exponent};
}

// One table row: the bill type, the five raw bytes (value, three country characters, exponent),
// then the expected short text and full line.
struct BillCase {
    std::size_t type;
    std::array<std::uint8_t, 5> bytes;
    std::string text;
    std::string line;
};

class BillEntries : public ::testing::TestWithParam<BillCase> {};

// One decoded entry feeds both checks, so a failure in the line alone points to the layout and not
// to the decoding.
TEST_P(BillEntries, DecodeToTextAndLine) {
    const BillCase& c = GetParam();
    const BillTableEntry entry = ReadBillTableEntry(c.bytes);
    EXPECT_EQ(BillTableText(entry), c.text);
    EXPECT_EQ(BillTableLine(c.type, entry), c.line);
}

// In the lines, a one-digit type has three blanks before it and a two-digit type one; a fraction
// has two blanks before it and a whole number one. The s suffix keeps the zero bytes of an empty
// country in the expected string, where a plain literal would end at the first of them.
INSTANTIATE_TEST_SUITE_P(
    WorkedEntries, BillEntries,
    ::testing::Values(
        BillCase{2, {0x05, 'A', 'B', 'C', 0x01}, "50-ABC", "*   2- 50-ABC;   "},
        BillCase{11, {0x01, 'A', 'B', 'C', 0x03}, "1000-ABC", "* 11- 1000-ABC;   "},
        BillCase{7, {0x64, 'A', 'B', 'C', 0x00}, "100-ABC", "*   7- 100-ABC;   "},
        BillCase{12, {0x05, 'A', 'B', 'C', 0x82}, "0.05-ABC", "* 12-  0.05-ABC;   "},
        BillCase{5, {0x05, 'A', 'B', 'C', 0x81}, "0.5-ABC", "*   5-  0.5-ABC;   "},
        BillCase{3, {0x19, 'A', 'B', 'C', 0x82}, "0.25-ABC", "*   3-  0.25-ABC;   "},
        BillCase{4, {0x19, 'A', 'B', 'C', 0x83}, "0.25-ABC", "*   4-  0.25-ABC;   "},
        BillCase{14, {0x64, 'A', 'B', 'C', 0x82}, "0.100-ABC", "* 14-  0.100-ABC;   "},
        BillCase{8, {0, 0, 0, 0, 0}, "0-\0\0\0"s, "*   8- 0-\0\0\0;   "s},
        BillCase{23, {0, 0, 0, 0, 0}, "0-\0\0\0"s, "* 23- 0-\0\0\0;   "s},
        BillCase{9, {0x05, 'A', 0, 'C', 0x80}, "0.5-A\0C"s, "*   9-  0.5-A\0C;   "s},
        BillCase{10, {0xFF, 'E', 'U', 'R', 0x02}, "25500-EUR", "* 10- 25500-EUR;   "}));

// Value texts beyond the worked entries: the exponent's limits and the one-digit rule.
TEST(BillValueText, FormsAtTheirLimits) {
    // Bit 0x80 of the exponent makes a fraction, and the low seven bits are the power. A one-digit
    // value gets power - 1 zeros in front, so 9 with 0x84 gives 0.0009. Longer values follow "0."
    // directly, so 10 with 0x85 gives 0.10. Power 0 adds no zeros.
    EXPECT_EQ(BillValueText(Entry(5, "ABC", 0x80)), "0.5");
    EXPECT_EQ(BillValueText(Entry(9, "ABC", 0x84)), "0.0009");
    EXPECT_EQ(BillValueText(Entry(0, "ABC", 0x83)), "0.000");
    EXPECT_EQ(BillValueText(Entry(10, "ABC", 0x85)), "0.10");
    EXPECT_EQ(BillValueText(Entry(100, "ABC", 0x80)), "0.100");
    EXPECT_EQ(BillValueText(Entry(0, "ABC", 0x00)), "0");
    // 0x7F is the largest power, 127: as a multiplier it appends 127 zeros, and with the fraction
    // bit set it gives 126 zeros and then the digit.
    EXPECT_EQ(BillValueText(Entry(1, "ABC", 0x7F)), "1" + std::string(127, '0'));
    EXPECT_EQ(BillValueText(Entry(1, "ABC", 0xFF)), "0." + std::string(126, '0') + "1");
}

// Lays out the raw data: part number from byte 0, serial number from 15, asset number from 27. The
// parts may therefore hold at most 15 and 12 characters, or they would overwrite the next field.
// The rest stays zero, which ends shorter texts.
IdentificationData Identification(std::string part, std::string serial,
                                  std::array<std::uint8_t, 7> asset) {
    std::array<std::uint8_t, IdentificationDataSize> data{};
    std::copy(part.begin(), part.end(), data.begin());
    std::copy(serial.begin(), serial.end(), data.begin() + 15);
    std::copy(asset.begin(), asset.end(), data.begin() + 27);
    return ReadIdentification(data);
}

TEST(IdentificationLines, TextFieldsEndAtTheFirstZeroByteOrFillTheField) {
    auto lines = IdentificationLines(Identification("ABCDEFGH", "SN 000000001", {}));
    EXPECT_EQ(lines[0], "* Part Number - ABCDEFGH");
    EXPECT_EQ(lines[1], "* Serial Number - SN 000000001");
    EXPECT_EQ(lines[2], "* Asset Number - 0");

    // A zero byte in first place gives an empty text, and what follows a zero is dropped.
    lines = IdentificationLines(Identification("\0XYZ"s, "AB\0CD"s, {}));
    EXPECT_EQ(lines[0], "* Part Number - ");
    EXPECT_EQ(lines[1], "* Serial Number - AB");

    // Full fields: the part number does not run on into the serial number, nor that into
    // the asset number.
    lines = IdentificationLines(
        Identification("ABCDEFGHIJKLMNO", "123456789012", {0x41, 0x41, 0, 0, 0, 0, 0}));
    EXPECT_EQ(lines[0], "* Part Number - ABCDEFGHIJKLMNO");
    EXPECT_EQ(lines[1], "* Serial Number - 123456789012");

    // Bytes are taken as they stand: blanks kept, no replacement of 8-bit characters.
    lines = IdentificationLines(Identification("  P\xE9\x01 ", "", {}));
    EXPECT_EQ(lines[0], "* Part Number -   P\xE9\x01 ");
}

TEST(IdentificationLines, AssetNumberIsA56BitUnsignedDecimal) {
    // The first byte is the most significant: 0x12, 0x34, 0x56 at the end make 0x123456 = 1193046.
    // A leading 0x80 gives 2^55 and seven 0xFF bytes 2^56 - 1, so the top bit must not be taken as
    // a sign.
    const std::vector<std::pair<std::array<std::uint8_t, 7>, std::string>> cases{
        {{0, 0, 0, 0, 0, 1, 0}, "256"},
        {{0, 0, 0, 0, 0x12, 0x34, 0x56}, "1193046"},
        {{0x80, 0, 0, 0, 0, 0, 0}, "36028797018963968"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "72057594037927935"},
        {{0, 0, 0, 0, 0, 0, 0}, "0"},
    };
    for (const auto& [asset, text] : cases)
        EXPECT_EQ(IdentificationLines(Identification("", "", asset))[2],
                  "* Asset Number - " + text);
}

// A buffer with stale bytes everywhere, then a reply written over its start.
std::vector<std::uint8_t> StaleBuffer(std::size_t size, std::vector<std::uint8_t> reply) {
    // 0xEE is neither zero nor a byte of the replies used here, so cleared and untouched places
    // can be told apart. The reply must not be longer than the buffer.
    std::vector<std::uint8_t> buffer(size, 0xEE);
    std::copy(reply.begin(), reply.end(), buffer.begin());
    return buffer;
}

TEST(ClearBeyondReply, ZeroesFromTheCrcToTheReadEnd) {
    // 02 03 07 'A' 'B' CRC CRC: data ends at byte 5.
    auto buffer = StaleBuffer(39, {0x02, 0x03, 0x07, 'A', 'B', 0x11, 0x22});
    ClearBeyondReply(buffer, 39);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 5),
              (std::vector<std::uint8_t>{0x02, 0x03, 0x07, 'A', 'B'}));
    EXPECT_TRUE(std::all_of(buffer.begin() + 5, buffer.end(), [](auto b) { return b == 0; }));

    // Only up to the read end.
    buffer = StaleBuffer(16, {0x02, 0x03, 0x06, 0x80, 0x11, 0x22});
    // The length 6 puts the end of the data at byte 4 and the read ends at 5, so just byte 4 is
    // cleared and byte 5 keeps its 0x22.
    ClearBeyondReply(buffer, 5);
    EXPECT_EQ(buffer[3], 0x80);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0x22);

    // A reply that fills what is read leaves the buffer alone.
    buffer = StaleBuffer(16, {0x02, 0x03, 0x07, 0x80, 0x02, 0x11, 0x22});
    // Length 7 less the two CRC bytes is 5, the read end itself, so there is nothing to clear.
    ClearBeyondReply(buffer, 5);
    EXPECT_EQ(buffer[4], 0x02);

    // Extended length in bytes 3-4: 10 bytes in all, data ends at byte 8.
    buffer = StaleBuffer(20, {0x02, 0x03, 0x00, 0x00, 0x0A, 1, 2, 3});
    // A zero in the length byte selects the extended form: 0x00, 0x0A is 10, less two CRC bytes 8.
    ClearBeyondReply(buffer, 20);
    EXPECT_EQ(buffer[7], 3);
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[19], 0);

    // A read end past the buffer is held to the buffer.
    buffer = StaleBuffer(8, {0x02, 0x03, 0x06, 0x14, 0x11, 0x22});
    ClearBeyondReply(buffer, 100);
    EXPECT_EQ(buffer[7], 0);
}

} // namespace
