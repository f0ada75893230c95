#pragma once

#include "download/HexProgress.h"

#include <cstdint>
#include <span>

// The pre-pass over the whole file: every line a record line within 45 characters, every
// checksum right. Leaves the progress at position 0.
bool CheckHexFile(std::span<const std::uint8_t> file, HexProgress& progress);
