/*
 * Turns two characters into one byte, each digit valued on its own: "3F" gives 3 * 16 + 15 = 63,
 * "3f" gives 48.
 */
#include "download/HexPair.h"

namespace {

std::uint8_t DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return 0;
}

} // namespace

std::uint8_t HexPairToByte(char high, char low) {
    return static_cast<std::uint8_t>(DigitValue(high) * 16 + DigitValue(low));
}
