#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The longest line of a HEX file, the ':' and the line feed included.
constexpr std::size_t HexLineMax = 45;

// Takes the line that begins at position: from its ':' up to and including its line feed,
// and moves position behind it. Nothing when the line does not begin with ':' or has no
// line feed within HexLineMax characters or before the end of the file.
std::optional<std::span<const std::uint8_t>> TakeHexLine(std::span<const std::uint8_t> file,
                                                         std::size_t& position);

// Where a taken line's record characters end: at its line feed, or at a carriage return
// directly before it.
std::size_t HexRecordEnd(std::span<const std::uint8_t> line);

// The number of the pair that holds a taken line's checksum: the last whole pair in front
// of the line feed, a carriage return counted; -1 for a ':' directly followed by the line
// feed. Pair k stands at line positions 1 + 2k and 2 + 2k.
int HexChecksumPair(std::span<const std::uint8_t> line);
