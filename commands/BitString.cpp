/*
 * Converts between bytes and their binary text, highest bit first in both directions.
 */
#include "commands/BitString.h"

std::optional<std::uint8_t> ParseBitString(std::string_view text) {
    constexpr std::size_t places = 8;
    if (text.size() < places)
        return std::nullopt;
    std::uint8_t value = 0;
    // The mask moves right with each character, so "10000001" sets 0x80 and then 0x01, giving
    // 0x81.
    std::uint8_t mask = 0x80;
    for (std::size_t i = 0; i < places; ++i, mask >>= 1) {
        if (text[i] == '1')
            value |= mask;
        else if (text[i] != '0')
            return std::nullopt;
    }
    return value;
}

std::string BitLine(std::span<const std::uint8_t, 3> bytes) {
    std::string line;
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        if (b > 0)
            line += "--";
        for (int bit = 7; bit >= 0; --bit) {
            line += (bytes[b] >> bit) & 1 ? '1' : '0';
            // The point after bit 4 splits the byte into two groups of four.
            if (bit == 4)
                line += '.';
        }
    }
    return line;
}
