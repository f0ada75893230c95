/*
 * Supplies the Length byte of a request by a linear search of a constant table.
 */
#include "core/Frame.h"

#include <array>
#include <utility>

namespace {

// Sync, Address, Length, Command and two CRC bytes make 6, the length without data; the 9 of
// cmdSetSecurity leaves three data bytes.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 17> CommandLengthTable{{
    {cmdAck, 6},
    {cmdReset, 6},
    {cmdGetStatus, 6},
    {cmdSetSecurity, 9},
    {cmdPoll, 6},
    {cmdEnableBillTypes, 12},
    {cmdStack, 6},
    {cmdReturn, 6},
    {cmdIdentification, 6},
    {cmdHold, 6},
    {cmdSetBarcodeParameters, 8},
    {cmdExtractBarcodeData, 6},
    {cmdGetBillTable, 6},
    {0x43, 7},
    {cmdDownload, 6},
    {cmdGetCrc32, 6},
    {cmdReadStatistic, 6},
}};

} // namespace

std::optional<std::uint8_t> CommandLength(std::uint8_t code) {
    for (const auto& [c, length] : CommandLengthTable)
        if (c == code)
            return length;
    return std::nullopt;
}
