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
