/*
 * Turns raw bytes of the statistics record into numbers and captions. A denomination goes from its
 * five-byte slot through DenominationValue into digit, power and new mark, and DenominationCaption
 * joins these with a currency name that the caller has already cut. The functions share no state.
 */
#include "statistics/StatisticsRecord.h"

#include <algorithm>

namespace {

std::uint32_t ByteAt(std::span<const std::uint8_t> data, std::size_t at) {
    return at < data.size() ? data[at] : 0u;
}

} // namespace

std::int32_t ReadLittleEndian(int size, std::size_t offset, std::span<const std::uint8_t> data) {
    // Unsigned arithmetic keeps a top byte of 0x80 or more from overflowing in the shift.
    std::uint32_t value = ByteAt(data, offset) | ByteAt(data, offset + 1) << 8;
    if (size != 2)
        value |= ByteAt(data, offset + 2) << 16 | ByteAt(data, offset + 3) << 24;
    return static_cast<std::int32_t>(value);
}

std::string CutCurrencyName(std::string name) {
    if (auto at = name.find(". "); at != std::string::npos)
        name.resize(at);
    return name;
}

std::string Denomination::ValueText() const {
    if (digit == 0)
        return "0";
    return std::to_string(digit) + std::string(static_cast<std::size_t>(power), '0');
}

Denomination DenominationValue(std::span<const std::uint8_t, StatisticsReply::RecordLength> record,
                               std::size_t k) {
    const auto entry = record.subspan(StatisticsReply::DenominationsPos +
                                          StatisticsReply::StatDenominationSize * k,
                                      StatisticsReply::StatDenominationSize);
    Denomination d;
    // A first byte of 0x41 with a power of 2 gives digit 1 and the new mark, hence "100new ".
    d.digit = entry[0] & 0x0F;
    d.isNew = (entry[0] & 0x40) != 0;
    // The power is a signed byte: 0xFE means -2 and is held to 0.
    d.power = std::max(0, static_cast<int>(static_cast<std::int8_t>(entry[4])));
    return d;
}

std::string DenominationCaption(const Denomination& denomination, const std::string& cutName) {
    std::string caption = denomination.ValueText() + (denomination.isNew ? "new " : " ") + cutName;
    // Blanks and control characters at the end go; 8-bit letters stay.
    while (!caption.empty() && static_cast<unsigned char>(caption.back()) <= 0x20)
        caption.pop_back();
    // The plural s has to follow the trimming, or it would stand behind trailing blanks.
    if (denomination.GreaterThanOne())
        caption += 's';
    return caption;
}
