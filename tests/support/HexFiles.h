// HEX records and files for the tests of the HEX check and reading.
#pragma once

#include "download/HexProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The progress as the functions leave it, and how far it got.
class RecordingProgress : public HexProgress {
  public:
    void SetMax(int value) override {
        max = value;
        ++maxSets;
    }
    void SetPosition(int value) override {
        position = value;
        peak = std::max(peak, value);
    }
    int Position() const override { return position; }

    int max = -1;
    int maxSets = 0;
    int position = -1;
    int peak = -1;
};

// One record line with its right checksum; count defaults to the number of data bytes.
inline std::string HexRecord(std::uint16_t address, std::uint8_t type,
                             const std::vector<std::uint8_t>& data, const char* ending = "\n",
                             int count = -1) {
    const auto countByte = static_cast<std::uint8_t>(count < 0 ? data.size() : count);
    std::vector<std::uint8_t> bytes{countByte, static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = ":";
    char pair[3];
    for (const auto b : bytes) {
        sum += b;
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    std::snprintf(pair, sizeof pair, "%02X", (256 - sum % 256) % 256);
    return line + pair + ending;
}

inline std::string HexData(std::uint16_t address, const std::vector<std::uint8_t>& data,
                           const char* ending = "\n") {
    return HexRecord(address, 0x00, data, ending);
}

inline const std::string HexEnd = ":00000001FF\n";

// n bytes first, first + 1, ...
inline std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// The file's bytes in a buffer of exactly their size, so that the sanitizer sees any read
// past the end.
inline std::vector<std::uint8_t> FileBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}
