// HEX files as srec_cat (Debian package srecord) writes them, read back against srec_cat's
// own binary of the same file.
#include "download/HexCheck.h"
#include "download/HexReading.h"
#include "support/HexFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run of random bytes; offset is its address in the image.
struct Chunk {
    std::uint32_t offset;
    std::uint32_t size;
};

struct SrecCase {
    const char* what;
    // In rising order: the test takes the end of the last chunk as the highest stored byte.
    std::vector<Chunk> chunks;
    std::string options; // output options beside -intel -obs=16
};

std::vector<std::uint8_t> Load(const fs::path& path) {
    // Binary mode keeps CR LF as it stands in the file. A file that cannot be opened gives an
    // empty vector, which the callers' checks then report.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SrecordFiles : public ::testing::TestWithParam<SrecCase> {
  protected:
    void SetUp() override {
        // The shell's own lookup, so srec_cat is found here just as the later commands find it. A
        // skip in SetUp leaves out the test body, but TearDown still runs.
        if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "srec_cat not found: install the Debian package srecord "
                            "(scripts/setup-deps does)";
        }
        // The process id keeps test programs that run at the same time apart. Within one process
        // the tests use the same directory one after another, each removing it at its end.
        dir_ = fs::temp_directory_path() / ("valix-srec-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Empty when SetUp skipped before it chose a directory.
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    // Random chunks at their offsets, written by srec_cat as a HEX file.
    fs::path WriteHex(const SrecCase& c) {
        // A fixed seed, so each run writes the same bytes and a failure can be repeated.
        std::mt19937 random(20261221);
        std::string command = "srec_cat";
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const auto path = dir_ / ("chunk" + std::to_string(i) + ".bin");
            // Closed at the end of each turn of the loop, so the bytes are on disk before srec_cat
            // runs.
            std::ofstream out(path, std::ios::binary);
            for (std::uint32_t n = 0; n < c.chunks[i].size; ++n) {
                out.put(static_cast<char>(random()));
            }
            command +=
                " " + path.string() + " -binary -offset " + std::to_string(c.chunks[i].offset);
        }
        const auto hex = dir_ / "file.hex";
        // Sixteen data bytes for each output record; the case's options come last and belong to
        // the output format.
        command += " -o " + hex.string() + " -intel -obs=16 " + c.options;
        // EXPECT and not ASSERT, which needs a function without a return value.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return hex;
    }

    // srec_cat's own reading of the file: the image with 0xFF where no record stored.
    std::vector<std::uint8_t> SrecImage(const fs::path& hex) {
        const auto bin = dir_ / "image.bin";
        // The fill covers 0 up to, but not including, HexImageSize. The binary therefore starts at
        // address 0 and has the image's full size, and a position in it is an image index.
        const std::string command = "srec_cat " + hex.string() + " -intel -fill 0xFF 0 " +
                                    std::to_string(HexImageSize) + " -o " + bin.string() +
                                    " -binary";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Load(bin);
    }

    fs::path dir_;
};

TEST_P(SrecordFiles, ReadIntoTheImageThatSrecCatGives) {
    const auto& c = GetParam();
    const auto hex = WriteHex(c);
    const auto file = Load(hex);
    RecordingProgress progress;
    ASSERT_TRUE(CheckHexFile(file, progress)) << c.what;

    // Zeros, so that the 0xFF between the chunks must come from the reading.
    std::vector<std::uint8_t> image(HexImageSize, 0x00);
    const auto reading = ReadHexImage(file, image, progress);
    ASSERT_EQ(reading.result, 0) << c.what;
    const auto expected = SrecImage(hex);
    // The comparison runs over the length of expected, so a longer one would read past the image.
    ASSERT_EQ(expected.size(), HexImageSize);
    const auto [a, b] = std::mismatch(expected.begin(), expected.end(), image.begin());
    EXPECT_EQ(a, expected.end()) << c.what << ": first difference at image byte "
                                 << (a - expected.begin());
    const auto& last = c.chunks.back();
    // For the chunk at 0xFF00 of 0x300 bytes: 0xFF00 + 0x300 - 1 = 0x101FF.
    EXPECT_EQ(reading.highestByte, last.offset + last.size - 1) << c.what;
}

// Three address bytes make srec_cat select the upper bank with segment records (type 0x02), four
// with linear ones (type 0x04).
const std::string Segments = "-address-length=3";
const std::string Linear = "-address-length=4";

// The chunk at 0x0105 of 33 bytes ends at 0x0125, so neither end lies on a multiple of 16. The
// sparse cases leave gaps that must read as 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SrecordFiles,
    ::testing::Values(SrecCase{"bank 0 from its start", {{0, 40000}}, Segments},
                      SrecCase{"bank 0 from its start, CR LF", {{0, 40000}}, Segments + " -crlf"},
                      SrecCase{"an unaligned start and end", {{0x0105, 33}}, Segments},
                      SrecCase{"across the bank boundary", {{0xFF00, 0x300}}, Segments + " -crlf"},
                      SrecCase{"sparse in both banks up to the image's end",
                               {{0x10, 5}, {0x8123, 700}, {0xFFF8, 8}, {0x1FF00, 0x100}},
                               Segments},
                      SrecCase{"sparse, CR LF",
                               {{0x10, 5}, {0x8123, 700}, {0x1FF00, 0x100}},
                               Segments + " -crlf"},
                      SrecCase{"the whole image", {{0, HexImageSize}}, Segments + " -crlf"},
                      SrecCase{"linear address records", {{0xFFF0, 0x40}, {0x1FFF0, 16}}, Linear},
                      SrecCase{"a start segment address",
                               {{0x0100, 300}},
                               Segments + " -execution-start-address=0x1234"},
                      SrecCase{"a start linear address",
                               {{0xFF80, 300}},
                               Linear + " -crlf -execution-start-address=0x1234"}));

// Takes over the fixture under a name of its own, so that these layouts run only the refusal test
// and not the comparison with srec_cat's image.
class SrecordBeyondImage : public SrecordFiles {};

TEST_P(SrecordBeyondImage, AreRefusedByTheReading) {
    const auto file = Load(WriteHex(GetParam()));
    RecordingProgress progress;
    // The check accepts these files: that the data lies beyond the image shows only in the
    // reading.
    ASSERT_TRUE(CheckHexFile(file, progress));
    std::vector<std::uint8_t> image(HexImageSize);
    EXPECT_EQ(ReadHexImage(file, image, progress).result, 2) << GetParam().what;
}

// 0x1FFF0 + 0x20 = 0x20010, sixteen bytes past the end of the image at 0x20000.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SrecordBeyondImage,
    ::testing::Values(SrecCase{"segments, past the image", {{0x1FFF0, 0x20}}, Segments},
                      SrecCase{"linear, past the image", {{0x1FFF0, 0x20}}, Linear}));

} // namespace
