/*
 * Checks both directions between bytes and bit text: ParseBitString, which reads eight characters
 * into a byte or gives nothing, and BitLine, which writes bytes as grouped bits.
 */
#include "commands/BitString.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace std::string_literals;

// A text that must parse, with the byte it must give.
struct Accepted {
    std::string text;
    std::uint8_t value;
};

class BitStringAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(BitStringAccepted, GivesItsByteFirstCharacterBit7) {
    const auto value = ParseBitString(GetParam().text);
    // ASSERT ends the test here, because the next line must not dereference an empty result.
    ASSERT_TRUE(value.has_value()) << GetParam().text;
    EXPECT_EQ(*value, GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, BitStringAccepted,
                         ::testing::Values(Accepted{"00000000", 0x00}, Accepted{"11111111", 0xFF},
                                           Accepted{"10000000", 0x80}, Accepted{"00000001", 0x01},
                                           Accepted{"10100101", 0xA5}, Accepted{"00001111", 0x0F},
                                           // Only the first eight places count.
                                           Accepted{"000000019", 0x01}));

// Two of the texts rely on octal escapes, which take at most three digits: "0000\000000" is four
// zeros, a zero character and three more zeros, and "\2610000000" is the character 0xB1 before
// seven zeros. Both are eight characters long, so they are refused for their content and not their
// length.
class BitStringRefused : public ::testing::TestWithParam<std::string> {};

TEST_P(BitStringRefused, GivesNothing) {
    EXPECT_FALSE(ParseBitString(GetParam()).has_value()) << "\"" << GetParam() << "\"";
}

// Too short (the eighth place holds the end), a blank, a letter, a sign, another digit, a
// zero character or an 8-bit character anywhere in the eight places.
INSTANTIATE_TEST_SUITE_P(Texts, BitStringRefused,
                         ::testing::Values("", "1", "0000000", " 0000000", "0000000 ", "0001 000",
                                           "0\t000000", "1111111a", "A0000000", "0000+000",
                                           "-0000000", "00000002", "90000000", "01234567",
                                           "0000\000000"s, "\2610000000"));

TEST(BitLine, SplitsEachByteInTheMiddleAndJoinsThemWithDashes) {
    const std::array<std::uint8_t, 3> enabled{0x80, 0x01, 0xF0};
    const std::array<std::uint8_t, 3> security{0x0F, 0x00, 0xA5};
    EXPECT_EQ(BitLine(enabled), "1000.0000--0000.0001--1111.0000");
    EXPECT_EQ(BitLine(security), "0000.1111--0000.0000--1010.0101");
    // Each byte takes 9 characters with its dot, and two double dashes join them: 3 * 9 + 2 * 2 =
    // 31.
    EXPECT_EQ(BitLine(std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}).size(), 31u);
}

} // namespace
