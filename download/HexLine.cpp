#include "download/HexLine.h"

#include <algorithm>

std::optional<std::span<const std::uint8_t>> TakeHexLine(std::span<const std::uint8_t> file,
                                                         std::size_t& position) {
    if (position >= file.size() || file[position] != ':') {
        return std::nullopt;
    }
    const std::size_t limit = std::min(file.size(), position + HexLineMax);
    for (std::size_t i = position + 1; i < limit; ++i) {
        if (file[i] == '\n') {
            const auto line = file.subspan(position, i + 1 - position);
            position = i + 1;
            return line;
        }
    }
    return std::nullopt;
}

std::size_t HexRecordEnd(std::span<const std::uint8_t> line) {
    const std::size_t end = line.size() - 1; // line[0] is the ':'
    return line[end - 1] == '\r' ? end - 1 : end;
}

int HexChecksumPair(std::span<const std::uint8_t> line) {
    const int characters = static_cast<int>(line.size()) - 2; // without ':' and line feed
    return (characters - 2) / 2;
}
