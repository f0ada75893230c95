/*
 * Copies reply data out of its fixed byte layout into records, then builds text from those
 * records. Nothing here keeps state or checks a reply; the fixed span sizes make callers hand over
 * complete data. The same bill text serves the log line and the table that the window keeps for
 * its status lines.
 */
#include "commands/BillTableDecoding.h"

#include "core/Frame.h"

#include <algorithm>

IdentificationData ReadIdentification(std::span<const std::uint8_t, IdentificationDataSize> data) {
    // The three fields take 15 + 12 + 7 = 34 bytes, exactly the span's size.
    IdentificationData id{};
    auto from = data.begin();
    std::copy_n(from, id.PartNumber.size(), id.PartNumber.begin());
    from += id.PartNumber.size();
    std::copy_n(from, id.SerialNumber.size(), id.SerialNumber.begin());
    from += id.SerialNumber.size();
    std::copy_n(from, id.AssetNumber.size(), id.AssetNumber.begin());
    return id;
}

BillTableEntry ReadBillTableEntry(std::span<const std::uint8_t, BillTableEntrySize> data) {
    return BillTableEntry{data[0], {data[1], data[2], data[3]}, data[4]};
}

std::string FieldText(std::span<const std::uint8_t> field) {
    auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

std::uint64_t AssetNumberValue(const IdentificationData& id) {
    // Seven bytes need at most 56 bits, so the sum cannot overflow. Bytes ending in 1, 2 give 1 *
    // 256 + 2 = 258.
    std::uint64_t number = 0;
    for (std::uint8_t byte : id.AssetNumber)
        number = number * 256 + byte;
    return number;
}

std::array<std::string, 3> IdentificationLines(const IdentificationData& id) {
    return {"* Part Number - " + FieldText(id.PartNumber),
            "* Serial Number - " + FieldText(id.SerialNumber),
            "* Asset Number - " + std::to_string(AssetNumberValue(id))};
}

bool IsFractional(const BillTableEntry& entry) {
    return (entry.Exponent & 0x80) != 0;
}

std::string BillValueText(const BillTableEntry& entry) {
    // Value 5 with exponent 0x02 gives "500"; with 0x82 it gives one zero after the point, "0.05".
    const std::size_t n = entry.Exponent & 0x7F;
    const std::string digits = std::to_string(entry.Value);
    if (!IsFractional(entry))
        return digits + std::string(n, '0');
    // Only a one-digit value is shifted by its exponent; longer ones stand right behind "0.".
    const std::size_t zeros = entry.Value < 10 && n > 1 ? n - 1 : 0;
    return "0." + std::string(zeros, '0') + digits;
}

std::string BillTableText(const BillTableEntry& entry) {
    std::string text = BillValueText(entry) + "-";
    for (std::uint8_t c : entry.CountryCode)
        text += static_cast<char>(c);
    return text;
}

std::string BillTableLine(std::size_t billType, const BillTableEntry& entry) {
    // Type 3 with value 1, exponent 2 and code "USA" gives "*   3- 100-USA;   ".
    return (billType < 10 ? "*   " : "* ") + std::to_string(billType) +
           (IsFractional(entry) ? "-  " : "- ") + BillTableText(entry) + ";   ";
}
