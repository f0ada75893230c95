/*
 * Builds the fixed 4,356-byte statistics record: it starts from an all-zero buffer and writes
 * every field at its own offset, so bytes that nothing writes stay zero.
 */
#include "tests/emulator/StatisticsData.h"

#include <algorithm>

namespace emu {

namespace {

constexpr std::size_t kRecordSize = 4356;
constexpr std::size_t kCountersBegin = 32;
// Twenty entries of five bytes fill 4236 to 4335, ending right where the currency name begins.
constexpr std::size_t kDenominations = 4236;
constexpr std::size_t kCurrencyName = 4336;

// Adds no padding itself: shorter text relies on the record being zero already.
void PutText(Bytes& record, std::size_t at, std::size_t size, const std::string& text) {
    std::copy_n(text.begin(), std::min(size, text.size()), record.begin() + at);
}

} // namespace

Bytes StatisticsRecord(const StatisticsContent& content) {
    Bytes record(kRecordSize, 0);
    PutText(record, 0, 3, content.countryCode);
    record[3] = static_cast<std::uint8_t>(content.denominations.size());
    record[4] = content.type;
    record[5] = static_cast<std::uint8_t>(content.year & 0xFF);
    record[6] = static_cast<std::uint8_t>(content.year >> 8);
    record[7] = content.month;
    record[8] = content.day;
    record[9] = content.hour;
    record[10] = content.minute;
    record[11] = content.second;
    PutText(record, 13, 12, content.serialNumber);
    for (std::size_t at = kCountersBegin; at < kDenominations; ++at)
        record[at] = static_cast<std::uint8_t>((at * 2654435761u + content.counterSeed * 97u) >> 7);
    // The digit is the entry's first byte and the power its last, so the second denomination lands
    // at 4241 and 4245.
    for (std::size_t k = 0; k < content.denominations.size() && k < 20; ++k) {
        record[kDenominations + 5 * k] = content.denominations[k].digit;
        record[kDenominations + 5 * k + 4] = content.denominations[k].power;
    }
    PutText(record, kCurrencyName, 20, content.currencyName);
    return record;
}

} // namespace emu
