// The block download of the HEX file's image to the validator.
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"
#include "download/BarProgress.h"
#include "download/DownloadExchange.h"
#include "download/DownloadProtocol.h"
#include "download/HexReading.h"
#include "platform/Application.h"

#include <array>

namespace {
// Plain pauses (no window messages) and reply limits in units of 10 ms.
constexpr unsigned PauseMs = 100;
constexpr int ModeLimit = 50;
// A block reply may take 150 * 10 ms = 1.5 seconds, three times the limit of the mode requests.
constexpr int BlockLimit = 150;
constexpr int FinishLimit = 100;
constexpr int BlockAttempts = 4;
} // namespace

// Confirms download mode, asks for the block size, reads the file into HexImage, writes the blocks
// in ascending order and ends with dlFinish. The whole image is read before the first block goes
// out, so an unreadable file gives dlHexError with nothing written.
std::uint8_t TMainForm::DownloadHexFile(std::span<const std::uint8_t> file) {
    std::array<std::uint8_t, DownloadBufferSize> frame{};

    BuildSubCommandFrame(frame, dlCheckMode);
    if (DownloadExchange(*ComPort, PortHandle, frame, ModeLimit) <= 0 || !ReplyHasSync(frame))
        return dlExchangeError;

    platform::Sleep(PauseMs);
    BuildSubCommandFrame(frame, dlGetBlockSize);
    if (DownloadExchange(*ComPort, PortHandle, frame, ModeLimit) <= 0 || !ReplyHasSync(frame))
        return dlExchangeError;
    const std::optional<std::uint8_t> sizeByte = ReplyDataByte(frame, 0);
    if (!sizeByte)
        return dlExchangeError;
    // A size byte of 9 gives 512 and passes the limit below; 10 gives 1024 and is refused.
    const std::uint32_t blockSize = BlockSizeFromReply(*sizeByte);
    // A larger block does not fit the buffer.
    if (blockSize > MaxBlockSize)
        return dlExchangeError;

    AddMessage("Preparation data...");
    BarProgress progress(*ProgBarMain);
    const HexReading reading = ReadHexImage(file, HexImage, progress);
    if (reading.result != 0)
        return dlHexError;
    AddMessage("** OK.");
    AddMessage("Programming data to BV...");

    const std::uint32_t blockCount = BlockCountFor(reading.highestByte, blockSize);
    progress.SetPosition(0);
    progress.SetMax(static_cast<int>(blockCount));
    for (std::uint32_t block = 0; block < blockCount; ++block) {
        // Only a block that was answered but not accepted is tried again; a failed exchange ends
        // the download at once.
        for (int attempt = 0;; ++attempt) {
            // Built anew for each attempt: the reply has overwritten the buffer.
            if (!BuildWriteBlockFrame(frame, HexImage, block, blockSize))
                break;
            platform::Sleep(PauseMs);
            if (DownloadExchange(*ComPort, PortHandle, frame, BlockLimit) <= 0)
                return dlExchangeError;
            if (ReplyAccepts(frame))
                break;
            // attempt counts from 0, so the fourth refusal, at attempt 3, gives up.
            if (attempt + 1 == BlockAttempts)
                return dlExchangeError;
            platform::Sleep(PauseMs);
        }
        // Blocks skipped because they hold only 0xFF also count, so the bar reaches its maximum at
        // the last block.
        progress.SetPosition(progress.Position() + 1);
    }

    BuildSubCommandFrame(frame, dlFinish);
    platform::Sleep(PauseMs);
    // The finish must be accepted by its data byte, while the mode and block size replies are
    // tested for Sync only.
    if (DownloadExchange(*ComPort, PortHandle, frame, FinishLimit) <= 0 || !ReplyAccepts(frame))
        return dlExchangeError;
    return dlDone;
}
