// The bit-string boxes: eight characters '0' or '1' standing for one byte, the first
// character for bit 7.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The byte of one box's text, or nothing when one of its first eight places is not '0' or
// '1' (a text of fewer than eight characters included). Places after the eighth are not
// looked at; the boxes never hold more than eight.
std::optional<std::uint8_t> ParseBitString(std::string_view text);

// Three bytes as the status lines show them, e.g. 1000.0000--0000.0001--1111.0000.
std::string BitLine(std::span<const std::uint8_t, 3> bytes);
