#pragma once

#include <cstdint>
#include <span>
#include <string>

// Each of the first `count` bytes as two upper-case hex digits followed by ", ".
std::string HexDump(std::span<const std::uint8_t> bytes, std::size_t count);
