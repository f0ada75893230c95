// The rules that turn the statistics record's fields into numbers and captions.
#include "statistics/StatisticsRecord.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ReadCase {
    Bytes bytes;
    int size;
    std::size_t offset;
    std::int32_t value;
};

TEST(StatisticsRecord, ReadLittleEndian) {
    const ReadCase cases[] = {
        {{0x34, 0x12}, 2, 0, 4660},
        {{0xFF, 0xFF}, 2, 0, 65535},
        // Only the two bytes at the offset count.
        {{0x99, 0x34, 0x12, 0x77}, 2, 1, 4660},
        {{0x01, 0x02, 0x03, 0x04}, 4, 0, 67305985},
        {{0x01, 0x02, 0x03, 0x04}, 1, 0, 67305985},
        {{0x00, 0x00, 0x00, 0x80}, 4, 0, INT32_MIN},
        // Nothing is read beyond the data.
        {{0x34, 0x12}, 4, 0, 4660},
        {{0x34, 0x12}, 2, 1, 0x12},
        {{0x34, 0x12}, 2, 7, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " offset " << c.offset);
        EXPECT_EQ(ReadLittleEndian(c.size, c.offset, c.bytes), c.value);
    }
}

struct CaptionCase {
    std::uint8_t byte0;
    std::uint8_t byte4;
    const char* cutName;
    const char* caption;
};

TEST(StatisticsRecord, DenominationValueAndCaption) {
    const CaptionCase cases[] = {
        {0x05, 0x02, "Dollar", "500 Dollars"},
        {0x41, 0x02, "Dollar", "100new Dollars"},
        {0x0A, 0x01, "Dollar", "100 Dollars"},
        // A power of ten of 0 or below leaves the plain digit.
        {0x02, 0xFF, "Dollar", "2 Dollars"},
        {0x02, 0x80, "Dollar", "2 Dollars"},
        {0x07, 0x00, "Dollar", "7 Dollars"},
        // Bits 4, 5 and 7 change nothing; bit 6 is the new flag.
        {0x81, 0x00, "Dollar", "1 Dollar"},
        {0xB1, 0x00, "Dollar", "1 Dollar"},
        {0xC1, 0x00, "Dollar", "1new Dollar"},
        {0x00, 0x03, "Dollar", "0 Dollar"},
        {0x01, 0x01, "Dollar", "10 Dollars"},
        {0x0F, 0x00, "Dollar", "15 Dollars"},
        // Beyond 32 bits: the digit and its zeros, exactly.
        {0x03, 0x0C, "Dollar", "3000000000000 Dollars"},
        {0x0F, 0x09, "Dollar", "15000000000 Dollars"},
        // An empty name or one of blanks leaves the number and the plural.
        {0x01, 0x02, "", "100s"},
        {0x01, 0x00, "", "1"},
        {0x05, 0x00, "                    ", "5s"},
        {0x41, 0x00, "", "1new"},
        // Trailing control characters go, 8-bit letters stay.
        {0x02, 0x00, "Euro\t\x01 ", "2 Euros"},
        {0x02, 0x00, "Rubl\xE9", "2 Rubl\xE9s"},
        {0x02, 0x00, "Dollar\xA0", "2 Dollar\xA0s"},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.caption);
        std::vector<std::uint8_t> record(StatisticsReply::RecordLength);
        const std::size_t at = StatisticsReply::DenominationsPos + 5 * 3;
        record[at] = c.byte0;
        record[at + 4] = c.byte4;
        // Bytes 1 to 3 of the entry are not read.
        record[at + 1] = record[at + 2] = record[at + 3] = 0x5A;
        Denomination d = DenominationValue(
            std::span<const std::uint8_t, StatisticsReply::RecordLength>(record), 3);
        EXPECT_EQ(DenominationCaption(d, c.cutName), c.caption);
    }

    Denomination huge{15, 127, false};
    EXPECT_EQ(huge.ValueText(), "15" + std::string(127, '0'));
    EXPECT_TRUE(huge.GreaterThanOne());
    EXPECT_EQ((Denomination{0, 127, false}).ValueText(), "0");
    EXPECT_FALSE((Denomination{0, 127, false}).GreaterThanOne());
}

TEST(StatisticsRecord, CurrencyNameIsCutAtTheFirstFullStopAndBlank) {
    const std::pair<const char*, const char*> cases[] = {
        {"Dollar. United States", "Dollar"},
        {". Dollar", ""},
        {"Rouble  ", "Rouble  "},
        {"Dollar.United", "Dollar.United"},
        {"Euro. EU. Europe", "Euro"},
        {"Canadian. Dollars. X", "Canadian"},
        {"", ""},
    };
    for (const auto& [name, cut] : cases)
        EXPECT_EQ(CutCurrencyName(name), cut) << name;
}

} // namespace
