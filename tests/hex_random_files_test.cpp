// Random and mutated HEX files: the check and the reading stay inside the file and the image
// (the sanitizer build sees any step outside) and end with one of their results.
#include "download/HexCheck.h"
#include "download/HexReading.h"
#include "support/HexFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }

    // Mostly sound records: data of every length, both banks, start addresses, now and then
    // an address or type that the reading refuses, and usually an end record.
    std::string File() {
        std::string file;
        const int records = Below(40);
        for (int i = 0; i < records; ++i) {
            file += Record();
        }
        if (Below(10) != 0) {
            file += HexEnd;
        }
        if (Below(5) == 0) {
            file += Record();
        }
        return file;
    }

    // A few changes anywhere: a character replaced, dropped or added, the file cut short, or a
    // line doubled.
    std::string Mutate(std::string file) {
        static const std::string alphabet = ":\n\r0123456789ABCDEFafG \x1A";
        for (int n = 1 + Below(3); n > 0 && !file.empty(); --n) {
            const auto at = static_cast<std::size_t>(Below(static_cast<int>(file.size())));
            const char c =
                Below(8) == 0
                    ? static_cast<char>(Byte())
                    : alphabet[static_cast<std::size_t>(Below(static_cast<int>(alphabet.size())))];
            switch (Below(5)) {
            case 0:
                file[at] = c;
                break;
            case 1:
                file.erase(at, 1);
                break;
            case 2:
                file.insert(at, 1, c);
                break;
            case 3:
                file.resize(at);
                break;
            default: {
                const auto begin = file.rfind('\n', at);
                const auto start = begin == std::string::npos ? 0 : begin + 1;
                const auto end = file.find('\n', at);
                file.insert(start,
                            file.substr(start, end == std::string::npos ? end : end - start + 1));
            }
            }
        }
        return file;
    }

  private:
    std::string Record() {
        const char* ending = Below(2) ? "\n" : "\r\n";
        const auto address =
            static_cast<std::uint16_t>(Below(8) == 0 ? 0xFFF0 + Below(16) : Below(65536));
        switch (Below(40)) {
        case 0:
            return HexRecord(0, 0x02, {static_cast<std::uint8_t>(Below(2) << 4), 0}, ending);
        case 1:
            return HexRecord(0, 0x04, {0, static_cast<std::uint8_t>(Below(2))}, ending);
        case 2:
            return HexRecord(0, static_cast<std::uint8_t>(3 + 2 * Below(2)), Bytes(4), ending);
        case 3: // refused, mostly
            return HexRecord(address, Byte(), Bytes(Below(5)), ending);
        case 4:
        case 5:
            return HexRecord(address, 0x00, Bytes(16), ending, 0x10 + Below(0x70));
        default:
            return HexRecord(address, 0x00, Bytes(Below(17)), ending);
        }
    }

    std::vector<std::uint8_t> Bytes(int n) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        for (auto& b : bytes) {
            b = Byte();
        }
        return bytes;
    }

    std::mt19937 random_;
};

void ExpectSoundOutcome(const std::string& text) {
    const auto file = FileBytes(text);
    RecordingProgress progress;
    CheckHexFile(file, progress);
    ASSERT_EQ(progress.position, 0) << text;

    static std::vector<std::uint8_t> image(HexImageSize);
    std::memset(image.data(), 0x00, image.size()); // as an earlier download left it
    const auto reading = ReadHexImage(file, image, progress);
    ASSERT_TRUE(reading.result == 0 || reading.result == 2) << text;
    if (reading.result == 0) {
        ASSERT_TRUE(reading.lastAddress.has_value()) << text;
    }
    // Nothing stored above the highest byte: the block count that rests on it sends all data.
    const std::size_t above = reading.highestByte ? *reading.highestByte + 1 : 0;
    ASSERT_LE(above, HexImageSize) << text;
    static const std::vector<std::uint8_t> blank(HexImageSize, 0xFF);
    ASSERT_EQ(std::memcmp(image.data() + above, blank.data(), HexImageSize - above), 0) << text;
}

TEST(HexRandomFiles, CheckAndReadingStayInsideAndGiveTheirResults) {
    Generator generate(8);
    for (int i = 0; i < 1000; ++i) {
        const auto file = generate.File();
        ExpectSoundOutcome(file);
        for (int m = 0; m < 3; ++m) {
            ExpectSoundOutcome(generate.Mutate(file));
        }
        if (HasFailure()) {
            return;
        }
    }
}

TEST(HexRandomFiles, RandomBytesStayInside) {
    Generator generate(45);
    for (int i = 0; i < 1000 && !HasFailure(); ++i) {
        std::string file(static_cast<std::size_t>(generate.Below(200)), '\0');
        for (auto& c : file) {
            c = generate.Below(3) ? ":0123456789ABCDEF\r\n"[generate.Below(19)]
                                  : static_cast<char>(generate.Byte());
        }
        ExpectSoundOutcome(file);
    }
}

} // namespace
