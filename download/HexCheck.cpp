#include "download/HexCheck.h"

#include "download/HexLine.h"
#include "download/HexPair.h"

#include <algorithm>
#include <climits>

namespace {

bool IsUpperHexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Digits only between ':' and the line feed, a carriage return directly before it allowed:
// a letter read as 0 would otherwise put wrong data on the validator.
bool HasOnlyDigits(std::span<const std::uint8_t> line) {
    const auto end = static_cast<std::ptrdiff_t>(HexRecordEnd(line));
    return std::all_of(line.begin() + 1, line.begin() + end, IsUpperHexDigit);
}

// The record's bytes, its checksum pair last, add up to 0 modulo 256.
bool ChecksumFits(std::span<const std::uint8_t> line) {
    const auto record = line.subspan(1); // up to and including the line feed
    const int checksumPair = HexChecksumPair(line);
    if (checksumPair < 0) {
        return true;
    }
    const auto pair = [&](int k) {
        return HexPairToByte(static_cast<char>(record[2 * k]),
                             static_cast<char>(record[2 * k + 1]));
    };
    unsigned sum = 0;
    for (int k = 0; k < checksumPair; ++k) {
        sum += pair(k);
    }
    return pair(checksumPair) == (256 - sum % 256) % 256;
}

bool CheckLines(std::span<const std::uint8_t> file, HexProgress& progress) {
    if (file.empty()) {
        return false;
    }
    std::size_t position = 0;
    while (position < file.size()) {
        const auto line = TakeHexLine(file, position);
        if (!line) {
            return false;
        }
        progress.SetPosition(progress.Position() + 1);
        if (!HasOnlyDigits(*line) || !ChecksumFits(*line)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckHexFile(std::span<const std::uint8_t> file, HexProgress& progress) {
    progress.SetMax(static_cast<int>(std::min<std::size_t>(file.size() / 1000, INT_MAX)));
    progress.SetPosition(0);
    const bool passed = CheckLines(file, progress);
    progress.SetPosition(0);
    return passed;
}
