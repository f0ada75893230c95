/*
 * Checks the way from characters to a verdict on a whole hex file: a pair of characters becomes a
 * byte, a file name is recognised by its ending, and a file's lines are accepted or refused. The
 * file cases are built as strings, turned into bytes and given to CheckHexFile with a recording
 * progress bar, whose highest and final positions are compared afterwards. Most refused cases
 * change one detail of an otherwise good file, so a failure points to a single rule.
 */
#include "download/HexCheck.h"
#include "download/HexFileName.h"
#include "download/HexPair.h"
#include "support/HexFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Two characters as they stand in the file, the high half first, and the byte they must give.
struct Pair {
    char high;
    char low;
    std::uint8_t value;
};

// A bad character spoils its own half only: 'G', '7' gives 0x07 and '7', 'G' gives 0x70. '/', ':',
// '@' and 'G' are the direct neighbours of the digit ranges, and '\xB1' is '1' with the top bit
// set, which must not pass as a digit.
TEST(HexPairToByte, UpperCaseDigitsHaveTheirValueEverythingElseCountsZero) {
    const Pair pairs[] = {
        {'0', '0', 0x00},  {'0', '9', 0x09}, {'1', '0', 0x10},    {'9', '9', 0x99},
        {'A', 'B', 0xAB},  {'F', 'F', 0xFF}, {'7', 'E', 0x7E},    {'1', 'a', 0x10},
        {'G', '7', 0x07},  {'7', 'G', 0x70}, {'f', 'f', 0x00},    {':', '@', 0x00},
        {' ', '\r', 0x00}, {'/', '5', 0x05}, {'\xB1', '1', 0x01},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(HexPairToByte(p.high, p.low), p.value) << p.high << p.low;
    }
}

// The three characters need no dot before them, but must be all lower or all upper case. Names
// shorter than three characters are refused, and a trailing blank counts as a character.
TEST(IsHexFileName, WantsTheLastThreeCharactersHexOrHEX) {
    for (const char* name : {"C:\\fw\\bv.hex", "BV.HEX", "firmwarehex", "hex", "/a/b.c.hex"}) {
        EXPECT_TRUE(IsHexFileName(name)) << name;
    }
    for (const char* name :
         {"bv.Hex", "bv.hEx", "bv.hex.txt", "bv.hex ", "bv.txt", "ex", "", "bv.he", "HEx"}) {
        EXPECT_FALSE(IsHexFileName(name)) << name;
    }
}

// With 16 data bytes the line is ':' plus 21 pairs plus the line feed, 44 characters; the CR LF
// form below has 45.
const std::string Line16 = HexData(0x0100, Counting(16, 0xA0));
const std::string Line16CrLf = HexData(0x0100, Counting(16, 0xA0), "\r\n");

struct CheckCase {
    const char* what;
    std::string file;
    bool passes;
};

class CheckHexFileCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckHexFileCases, PassesOrFailsAndLeavesTheBarAtZero) {
    const auto file = FileBytes(GetParam().file);
    RecordingProgress progress;
    EXPECT_EQ(CheckHexFile(file, progress), GetParam().passes) << GetParam().what;
    // Holds for refused files too: the bar goes back to zero on either outcome.
    EXPECT_EQ(progress.position, 0);
}

// The one-off checksum: the last pair of a good line raised by one.
std::string OneOff(std::string line) {
    // The character before the first line feed. The line must end in LF alone, as with CR LF this
    // would be the carriage return.
    auto& digit = line[line.find('\n') - 1];
    // The step from '9' goes to 'A' because the characters between them are no digits. A final 'F'
    // would become 'G', so the line passed in must not end in one.
    digit = digit == '9' ? 'A' : static_cast<char>(digit + 1);
    return line;
}

// The length limit shows between 45 characters, accepted, and 46, refused. In the lower-case case
// "a0" would be read as 0x00, and 01 + FF still adds up to 0 in one byte, so the sum alone cannot
// refuse it.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckHexFileCases,
    ::testing::Values(
        CheckCase{"16 bytes with CR LF: 45 characters", Line16CrLf + HexEnd, true},
        CheckCase{"16 bytes with LF alone: 44 characters", Line16 + HexEnd, true},
        CheckCase{"17 bytes with CR LF", HexData(0, Counting(17), "\r\n") + HexEnd, false},
        CheckCase{"17 bytes with LF alone: 46 characters", HexData(0, Counting(17)) + HexEnd,
                  false},
        CheckCase{"the end record alone", HexEnd, true},
        CheckCase{"':' directly followed by the line feed", ":\n" + HexEnd, true},
        CheckCase{"good lines behind the end record", HexEnd + Line16, true},
        CheckCase{"a bad checksum behind the end record", HexEnd + OneOff(Line16), false},
        CheckCase{"a checksum one off", Line16 + OneOff(Line16) + HexEnd, false},
        CheckCase{"an empty line first", "\n" + Line16 + HexEnd, false},
        CheckCase{"an empty line between records", Line16 + "\n" + HexEnd, false},
        CheckCase{"a second line feed at the end", Line16 + HexEnd + "\n", false},
        CheckCase{"an end-of-file mark 0x1A", Line16 + HexEnd + "\x1A", false},
        CheckCase{"records separated by carriage returns alone",
                  ":00000001FF\r:00000001FF\r:00000001FF\r:00000001FF\r\n", false},
        CheckCase{"a blank before the ':'", " " + HexEnd, false},
        CheckCase{"a line of digits without ':'", Line16 + "00\n" + HexEnd, false},
        CheckCase{"a single pair that is not its own checksum", ":01\n", false},
        // Refused although the letters, read as 0, would still add up.
        CheckCase{"lower-case letters", ":01000000a0FF\n" + HexEnd, false},
        CheckCase{"a character that is no digit", ":010000000GFF\n" + HexEnd, false},
        CheckCase{"a carriage return not directly before the line feed", ":00000001FF\r\r\n",
                  false},
        CheckCase{"a blank before the line feed", ":00000001FF \n", false},
        CheckCase{"an empty file", "", false},
        CheckCase{"the last line without a line feed", Line16 + ":00000001FF", false},
        CheckCase{"':' alone at the end", Line16 + ":", false}));

// n bytes of lines that pass: ':' and a line feed, with one ':' CR LF for an odd n.
std::string PassingFileOf(std::size_t n) {
    // An odd n must be at least 3. For 999 the first line takes 3 characters and 498 lines of 2
    // follow.
    std::string file = n % 2 ? ":\r\n" : "";
    while (file.size() < n) {
        file += ":\n";
    }
    return file;
}

TEST(CheckHexFileProgress, MaxIsTheSizeByThousandsOneStepPerLineAndBackToZero) {
    struct Size {
        std::size_t bytes;
        int max;
    };
    for (const auto [bytes, max] : {Size{999, 0}, Size{1000, 1}, Size{2000, 2}}) {
        const auto file = FileBytes(PassingFileOf(bytes));
        RecordingProgress progress;
        ASSERT_TRUE(CheckHexFile(file, progress)) << bytes;
        EXPECT_EQ(progress.max, max) << bytes;
        // Half the size is the number of lines: 999 bytes are 1 + 498 = 499 lines. The position
        // may thus run far past max, as with 500 against 1.
        EXPECT_EQ(progress.peak, static_cast<int>(bytes / 2)) << bytes;
        EXPECT_EQ(progress.position, 0) << bytes;
    }
}

TEST(CheckHexFileProgress, StopsAtTheFirstFailingLine) {
    const auto file = FileBytes(Line16 + Line16 + OneOff(Line16) + Line16 + HexEnd);
    RecordingProgress progress;
    EXPECT_FALSE(CheckHexFile(file, progress));
    // The failing third line is still counted; the two good lines behind it are not.
    EXPECT_EQ(progress.peak, 3);
    EXPECT_EQ(progress.position, 0);
}

} // namespace
