// A download to the emulator with its line paced at 19,200 baud, beside the time that the
// line and the prescribed pauses take.
#include "bench/download_bench.h"

#include "bench/bench_figures.h"
#include "core/MainUnit.h"
#include "download/DownloadProtocol.h"
#include "tests/support/HexFiles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int Baud = 19200;
constexpr double BitsPerByte = 10;
constexpr std::uint32_t BlockSize = 256;
constexpr std::size_t SubCommandBytes = 7 + 6; // request and its six-byte reply
constexpr double PauseMs = 100;
constexpr double TargetPercent = 2.0;

// 16-byte records from image byte 0 on; no block is left out, since no data byte is 0xFF.
std::vector<std::uint8_t> HexFileOf(std::size_t imageBytes) {
    std::string text;
    for (std::size_t at = 0; at < imageBytes; at += 16) {
        if (at == 65536)
            text += HexRecord(0, 0x02, {0x10, 0x00}, "\r\n");
        std::vector<std::uint8_t> data(16);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>((at + i) * 7 % 251);
        text += HexData(static_cast<std::uint16_t>(at & 0xFFFF), data, "\r\n");
    }
    return FileBytes(text + HexEnd);
}

} // namespace

void BenchDownload(emu::Emulator& emulator, bool fullImage) {
    const std::size_t imageBytes = fullImage ? 131072 : 16384;
    const std::uint32_t blocks = static_cast<std::uint32_t>(imageBytes / BlockSize);
    const std::vector<std::uint8_t> file = HexFileOf(imageBytes);

    emulator.SetBlockSizeByte(0x08);
    emulator.SetPacing(Baud);
    const auto start = Clock::now();
    const int result = MainForm->DownloadHexFile(file);
    const double measuredMs = Ms(Clock::now() - start);
    emulator.SetPacing(0);

    // Check, block size and finish, and each block with its reply; a pause before all but
    // the check.
    const double lineBytes =
        3.0 * SubCommandBytes + blocks * (BlockSize + WriteBlockOverhead + 6.0);
    const double modelMs = lineBytes * BitsPerByte / Baud * 1000 + (blocks + 2) * PauseMs;
    const double offPercent = (measuredMs - modelMs) / modelMs * 100;
    const std::uint32_t sent = static_cast<std::uint32_t>(emulator.BlockAddresses().size());

    std::printf("Download of %zu KB in %u blocks of %u at %d baud: result %d, %u blocks sent\n",
                imageBytes / 1024, blocks, BlockSize, Baud, result, sent);
    std::printf("  %-42s %9.0f ms\n", "measured", measuredMs);
    std::printf("  %-42s %9.0f ms\n", "model (bytes on the line and the pauses)", modelMs);
    std::printf("  %-44s %+8.2f %%   target within %.0f %%  %s\n", "measured beside the model",
                offPercent, TargetPercent,
                Verdict(result == 0 && std::fabs(offPercent) <= TargetPercent));
}
