/*
 * Checks how a status byte and the byte after it become one log line, or no line at all. The
 * status decides how the second byte is read: as a reject reason for 0x1C, as a failure code for
 * 0x47 and as an index into the bill texts for 0x80 to 0x82. Worked replies fix single lines, a
 * sweep over all byte values fixes how many codes write something, and the remaining tests cover
 * missing, out-of-range and zero-filled bill texts.
 */
#include "commands/StatusTables.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

// Only three entries are filled; 23 is the table's last index.
BillTexts FilledBills() {
    BillTexts bills;
    bills[2] = "50-ABC";
    bills[12] = "0.05-ABC";
    bills[23] = "1000-XYZ";
    return bills;
}

struct PollCase {
    std::uint8_t status;
    std::uint8_t second;
    std::optional<std::string> line;
};

class WorkedReplies : public ::testing::TestWithParam<PollCase> {};

TEST_P(WorkedReplies, GiveTheirLine) {
    const PollCase& c = GetParam();
    EXPECT_EQ(StatusLine(c.status, c.second, FilledBills()), c.line);
}

// The bill types are in hex: 0x0C is entry 12 and 0x17 entry 23. A known status with an unknown
// second byte, such as 0x1C with 0x6D, gives no line.
INSTANTIATE_TEST_SUITE_P(
    StatusLine, WorkedReplies,
    ::testing::Values(
        PollCase{0x14, 0x67, "* Idling"}, PollCase{0x80, 0x02, "* Escrow - 50-ABC"},
        PollCase{0x81, 0x0C, "* Stacked - 0.05-ABC"}, PollCase{0x82, 0x17, "* Returned - 1000-XYZ"},
        PollCase{0x1C, 0x60, "* Rejecting because of - Insertion"},
        PollCase{0x1C, 0x92, "* Rejecting because of - Unknown bill"},
        PollCase{0x1C, 0x95, "* Rejecting because of - Stop bit error"},
        PollCase{0x1C, 0x6D, std::nullopt}, PollCase{0x47, 0x50, "* Stack Motor Failure"},
        PollCase{0x47, 0x5F, "* Capacitace Canal Failure"}, PollCase{0x47, 0x57, std::nullopt},
        PollCase{0x16, 0x75, std::nullopt}, PollCase{0x30, 0x00, "* Invalid Command"},
        PollCase{0x1B, 0x00, "* Device is busy"},
        PollCase{0x42, 0x00, "* Cash Box out of position"}));

// Only the listed codes write anything; every other byte value is silent.
TEST(StatusTables, CodesWithoutEntryWriteNothing) {
    const BillTexts bills = FilledBills();
    int statuses = 0, reasons = 0, failures = 0;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        // A second byte that the decoders know, so only the status decides.
        const std::uint8_t second = c == stRejecting ? 0x60 : c == stFailure ? 0x50 : 0;
        if (StatusLine(c, second, bills))
            ++statuses;
        if (RejectReasonLine(c))
            ++reasons;
        if (FailureLine(c))
            ++failures;
    }
    // These totals change whenever a code is added to or dropped from the tables.
    EXPECT_EQ(statuses, 23);
    EXPECT_EQ(reasons, 17);
    EXPECT_EQ(failures, 8);
    for (std::uint8_t c : {0x00, 0x0F, 0x16, 0x1D, 0x2F, 0x31, 0x40, 0x48, 0x7F, 0x83, 0xFF})
        EXPECT_EQ(StatusLine(c, 0, bills), std::nullopt) << int(c);
    for (std::uint8_t c = 0x57; c <= 0x5E; ++c)
        EXPECT_EQ(FailureLine(c), std::nullopt) << int(c);
    // 0x5F has a text as a failure code but none as a reject reason, so the two tables must stay
    // separate.
    for (std::uint8_t c : {0x5F, 0x6D, 0x91, 0x96})
        EXPECT_EQ(RejectReasonLine(c), std::nullopt) << int(c);
}

TEST(StatusTables, BillStatusBeforeAnyBillTableIsThePrefixAlone) {
    const BillTexts empty;
    EXPECT_EQ(StatusLine(stEscrow, 2, empty), "* Escrow - ");
    EXPECT_EQ(StatusLine(stStacked, 0, empty), "* Stacked - ");
    EXPECT_EQ(StatusLine(stReturned, 23, empty), "* Returned - ");
}

TEST(StatusTables, BillTypeOutsideTheTableIsWrittenInDecimal) {
    const BillTexts bills = FilledBills();
    EXPECT_EQ(StatusLine(stEscrow, 30, bills), "* Escrow - 30");
    // 24 is the first type past the table, whose last entry is 23.
    EXPECT_EQ(StatusLine(stStacked, 24, bills), "* Stacked - 24");
    EXPECT_EQ(StatusLine(stReturned, 255, bills), "* Returned - 255");
    EXPECT_EQ(StatusLine(stEscrow, 30, BillTexts{}), "* Escrow - 30");
}

// The text goes into the line as it stands; the log cuts it at the zero.
TEST(StatusTables, BillTextWithZeroCharactersIsKeptWhole) {
    BillTexts bills;
    // The s suffix keeps all five characters; a plain literal would end at the first zero.
    bills[8] = "0-\0\0\0"s;
    EXPECT_EQ(StatusLine(stEscrow, 8, bills), "* Escrow - 0-\0\0\0"s);
}

} // namespace
