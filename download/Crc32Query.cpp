// The "CRC32" button: the validator's CRC32 value in the log.
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"

#include <array>
#include <cstdio>

namespace {
constexpr std::size_t Crc32BufferSize = 20;
constexpr int Crc32Limit = 60;
} // namespace

void TMainForm::Button1Click(QObject*) {
    std::array<std::uint8_t, Crc32BufferSize> frame{};
    if (SendCommand(cmdGetCrc32, frame, Crc32Limit) != 0)
        return;
    AddMessage(Separator);
    // Big-endian in the first four data bytes; a shorter reply carries no value.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::uint8_t> byte = ReplyDataByte(frame, i);
        if (!byte)
            return;
        value = value << 8 | *byte;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(value));
    AddMessage(std::string("* CRC32 = ") + digits);
}
