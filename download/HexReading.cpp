#include "download/HexReading.h"

#include "download/HexLine.h"
#include "download/HexPair.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::size_t Wide = 16; // data bytes of the 16-byte form
constexpr std::uint32_t LastOffset = 0xFFFF;

// One line's record fields. Only pairs in front of the checksum pair are ever taken: a field
// that would stand in it or behind it reads as nothing, so a checksum is never taken for a
// count, a type, an address or data.
class Record {
  public:
    explicit Record(std::span<const std::uint8_t> line)
        : line_(line), end_(static_cast<std::size_t>(std::max(0, 1 + 2 * HexChecksumPair(line)))) {}

    // The byte whose high digit stands at the position.
    std::optional<std::uint8_t> Byte(std::size_t position) const {
        if (position + 2 > end_) {
            return std::nullopt;
        }
        return HexPairToByte(static_cast<char>(line_[position]),
                             static_cast<char>(line_[position + 1]));
    }
    std::optional<std::uint16_t> Word(std::size_t position) const {
        const auto high = Byte(position);
        const auto low = Byte(position + 2);
        if (!high || !low) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(*high * 256 + *low);
    }
    std::optional<std::uint8_t> Data(std::size_t k) const { return Byte(9 + 2 * k); }
    bool HoldsData(std::size_t count) const { return 9 + 2 * count <= end_; }

  private:
    std::span<const std::uint8_t> line_;
    std::size_t end_;
};

class Reader {
  public:
    explicit Reader(std::span<std::uint8_t> image) : image_(image) {}

    // False when the line cannot be read; done once the end record is read.
    bool Take(const Record& record) {
        const auto count = record.Byte(1);
        if (!count) {
            return false;
        }
        const auto signedCount = static_cast<std::int8_t>(*count);
        if (signedCount >= static_cast<std::int8_t>(Wide)) {
            return Store(record, Wide);
        }
        const auto type = record.Byte(7);
        if (!type) {
            return false;
        }
        switch (*type) {
        case 0x00:
            return Store(record, signedCount > 0 ? static_cast<std::size_t>(signedCount) : 0);
        case 0x01:
            done = true;
            return true;
        case 0x02:
            return SelectBank(record, 0x1000);
        case 0x03:
        case 0x05:
            return true; // start addresses mean nothing to the image
        case 0x04:
            return SelectBank(record, 0x0001);
        default:
            return false;
        }
    }

    bool done = false;
    HexReading reading;

  private:
    // The upper address of a segment or linear address record: 0 keeps bank 0, bank1 selects
    // bank 1. Anything else would put the following data where it does not belong.
    bool SelectBank(const Record& record, std::uint16_t bank1) {
        const auto upper = record.Word(9);
        if (upper == bank1) {
            reading.highBank = true;
            return true;
        }
        return upper == 0 && !reading.highBank;
    }

    bool Store(const Record& record, std::size_t count) {
        const auto address = record.Word(3);
        if (!address || !record.HoldsData(count)) {
            return false;
        }
        const std::uint32_t start = (reading.highBank ? HexBankSize : 0) + *address;
        // Bank 1 has no bank above it: a run past its end would overwrite its start.
        if (start + count > HexImageSize) {
            return false;
        }
        reading.lastAddress = *address;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t index = start + static_cast<std::uint32_t>(k);
            image_[index] = *record.Data(k);
            reading.highestByte = std::max(reading.highestByte.value_or(0), index);
            if ((index & LastOffset) == LastOffset) {
                reading.highBank = true;
                reading.lastAddress = static_cast<std::int32_t>(*address) - 65536;
            }
        }
        return true;
    }

    std::span<std::uint8_t> image_;
};

} // namespace

HexReading ReadHexImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> image,
                        HexProgress& progress) {
    progress.SetMax(static_cast<int>(std::min<std::size_t>(file.size() / HexLineMax, INT_MAX)));
    progress.SetPosition(0);
    if (image.size() != HexImageSize) {
        return {};
    }
    std::fill(image.begin(), image.end(), std::uint8_t{0xFF});
    Reader reader(image);
    std::size_t position = 0;
    while (!reader.done) {
        const auto line = TakeHexLine(file, position);
        if (!line) {
            return reader.reading;
        }
        progress.SetPosition(progress.Position() + 1);
        if (!reader.Take(Record(*line))) {
            return reader.reading;
        }
    }
    // A file with no data record holds nothing to program.
    if (reader.reading.lastAddress) {
        reader.reading.result = 0;
    }
    return reader.reading;
}
