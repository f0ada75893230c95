#pragma once

#include <cstdint>

// The byte of two hexadecimal characters, high digit first. Knows '0' to '9' and 'A' to 'F';
// every other character counts 0.
std::uint8_t HexPairToByte(char high, char low);
