// The validator's statistics record as it stands in the reply to cmdReadStatistic, and the
// rules that turn its fields into numbers and texts. Offsets count from the record's first
// byte unless they say otherwise; numbers of two bytes are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace StatisticsReply {

// The reply: one extended frame; the record starts behind its two length bytes.
constexpr std::size_t FrameLength = 4363;
constexpr std::size_t RecordPos = 5;
constexpr std::size_t RecordLength = 4356;

constexpr std::size_t CountryCodePos = 0;
constexpr std::size_t CountryCodeSize = 3;
constexpr std::size_t DenominationCountPos = 3;
constexpr std::size_t StatisticsTypePos = 4;
// A 16-bit part, then two one-byte parts.
constexpr std::size_t ClearingDatePos = 5;
// Three one-byte parts.
constexpr std::size_t ClearingTimePos = 9;
constexpr std::size_t SerialNumberPos = 13;
constexpr std::size_t SerialNumberSize = 12;

// 15 older samples, entry j is sample 15 - j, then the current one.
constexpr std::size_t Samples10000Pos = 32;
constexpr std::size_t CurrentSample10000Pos = 2717;
constexpr std::size_t Sample10000Size = 179;
constexpr int Samples10000Count = 15;

// Entry n is sample 20 - n; there is no current sample.
constexpr std::size_t Samples500Pos = 2896;
constexpr std::size_t Sample500Size = 66;
constexpr int Samples500Count = 20;
constexpr std::size_t Samples50Pos = 4216;
constexpr int Samples50Count = 20;

constexpr std::size_t DenominationsPos = 4236;
constexpr std::size_t StatDenominationSize = 5;
constexpr std::size_t CurrencyNamePos = 4336;
constexpr std::size_t CurrencyNameSize = 20;

// The per-denomination tables hold this many slots.
constexpr int MaxDenominations = 20;
// The only layout this record describes.
constexpr std::uint8_t StatisticsTypeKnown = 5;

} // namespace StatisticsReply

// Fields of one Sample10000 record: 16-bit counters but for the 13 one-byte failure and jam
// counters at its end.
namespace Sample10000 {
constexpr std::size_t InsertedPos = 0;
// Four tables of 20 16-bit slots: accepted, rejected by the optical, magnetic and
// capacitance tests.
constexpr std::size_t PerDenominationPos = 2;
constexpr std::size_t PerDenominationSize = 40;
constexpr std::size_t UnrecognizedPos = 162;
constexpr std::size_t LengthErrorPos = 164;
constexpr std::size_t FailuresPos = 166;
constexpr std::size_t FailuresCount = 13;
} // namespace Sample10000

// Fields of one Sample500 record.
namespace Sample500 {
constexpr std::size_t AcceptedPos = 0;      // 20 16-bit slots
constexpr std::size_t VerificationPos = 40; // 20 one-byte slots
constexpr std::size_t TotalsPos = 60;       // six one-byte counters
constexpr std::size_t TotalsCount = 6;
} // namespace Sample500

// size 2: the unsigned 16-bit value at offset; any other size: the four bytes at offset as
// one 32-bit integer. Bytes outside data count 0, so a stray offset reads nothing it must not.
std::int32_t ReadLittleEndian(int size, std::size_t offset, std::span<const std::uint8_t> data);

// The currency name without its first ". " and everything after it.
std::string CutCurrencyName(std::string name);

// A denomination's value, digit * 10^power: kept as its two parts, since a power of ten of 10
// or more does not fit any integer.
struct Denomination {
    std::uint8_t digit = 0; // 0 to 15
    int power = 0;          // 0 to 127; a negative power of ten is not applied
    bool isNew = false;

    std::string ValueText() const;
    bool GreaterThanOne() const { return digit > 1 || (digit == 1 && power > 0); }
};

// Denomination k of the record (k below MaxDenominations).
Denomination DenominationValue(std::span<const std::uint8_t, StatisticsReply::RecordLength> record,
                               std::size_t k);

// The caption of a denomination node, e.g. "100 Dollars", "100new Dollars", "1 Dollar".
std::string DenominationCaption(const Denomination& denomination, const std::string& cutName);
