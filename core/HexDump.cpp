/*
 * Takes a byte's high nibble first, so 0x3A gives "3A, "; a count beyond the span is cut to its
 * size.
 */
#include "core/HexDump.h"

#include <algorithm>

std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    count = std::min(count, bytes.size());
    std::string out;
    out.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
        out += ", ";
    }
    return out;
}
