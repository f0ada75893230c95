// Reading an Intel HEX file into the two 64 KB banks of the download image.
#pragma once

#include "download/HexProgress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

constexpr std::size_t HexImageSize = 131072;
constexpr std::size_t HexBankSize = 65536;

struct HexReading {
    int result = 2;        // 0: read up to the end record; 2: the file cannot be read
    bool highBank = false; // HighBank as the reading left it
    std::optional<std::int32_t> lastAddress;  // LastAddress, once a record was taken as data
    std::optional<std::uint32_t> highestByte; // the highest image byte that a record stored
};

// Fills the image (HexImageSize bytes, first all 0xFF) from the file's bytes. Logs nothing:
// the caller logs "Preparation data..." before and "** OK." after a result of 0.
HexReading ReadHexImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> image,
                        HexProgress& progress);
