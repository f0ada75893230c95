// The "Download" button: download mode, the HEX file's choice and checks, the download.
#include "core/MainUnit.h"
#include "download/BarProgress.h"
#include "download/DownloadExchange.h"
#include "download/DownloadProtocol.h"
#include "download/HexCheck.h"
#include "download/HexFileName.h"
#include "platform/Dialogs.h"
#include "platform/FileStream.h"

#include <array>
#include <vector>

namespace {
constexpr std::size_t CommandBufferSize = 40;
// Limits count units of 10 ms, so 50 waits 500 ms; ModeDelayMs is in plain milliseconds.
constexpr int CommandLimit = 50;
constexpr int ModeLimit = 50;
constexpr int ModeDelayMs = 400;

// Unlocks the controls on every way out, an open error that leaves the handler included.
class ControlsUnlock {
  public:
    explicit ControlsUnlock(TMainForm& form) : form_(form) {}
    ~ControlsUnlock() { form_.EnableControls(true, true); }
    // A copy would unlock the controls a second time when it is destroyed, perhaps while the
    // handler is still running.
    ControlsUnlock(const ControlsUnlock&) = delete;
    ControlsUnlock& operator=(const ControlsUnlock&) = delete;

  private:
    TMainForm& form_;
};

// Any result other than dlDone and dlExchangeError, dlHexError among them, is reported as a file
// error.
const char* ResultLine(std::uint8_t result) {
    switch (result) {
    case dlDone:
        return "Proramming - OK!";
    case dlExchangeError:
        return "ERROR exchange with BV!!!";
    default:
        return "ERROR HEX-FILE!!!";
    }
}
} // namespace

// Switches the validator to download mode and confirms it before a file is chosen, then checks the
// file and sends it. Each step returns early on failure, so no block is sent unless all earlier
// steps succeeded.
void TMainForm::BtnDownloadClick(QObject*) {
    EnableControls(false, true);
    const ControlsUnlock unlock(*this);

    std::array<std::uint8_t, CommandBufferSize> frame{};
    if (SendCommand(cmdDownload, frame, CommandLimit) != 0)
        return;
    AddMessage(Separator);
    AddMessage("The Download-command is executed");
    Delay(ModeDelayMs);

    BuildSubCommandFrame(frame, dlCheckMode);
    if (DownloadExchange(*ComPort, PortHandle, frame, ModeLimit) <= 0 || !ReplyHasSync(frame)) {
        AddMessage("The ERROR exchange in Download mode");
        return;
    }
    AddMessage("Download mode");

    const std::optional<std::string> fileName = platform::ShowOpenDialog("", OpenDlgFilter);
    if (!fileName || fileName->empty())
        return;
    // Declared after the unlock, so the file is closed before the controls are enabled.
    TFileStream stream(*fileName);
    if (!IsHexFileName(*fileName)) {
        platform::MessageDlg("ERROR", platform::BoxKind::Plain, {platform::BoxButton::Ok});
        return;
    }
    // The check and the download work on the same bytes in memory, so what is sent is what was
    // checked.
    const std::vector<std::uint8_t> file = ReadWholeFile(stream);
    BarProgress progress(*ProgBarMain);
    // This pass is the one that verifies checksums; the later reading into the image does not.
    if (!CheckHexFile(file, progress)) {
        AddMessage("ERROR HEX-FILE!!!");
        return;
    }
    AddMessage("HEX-FILE - OK!");
    const std::uint8_t result = DownloadHexFile(file);
    // A new BarProgress takes over the range the download left in the bar; the older object still
    // holds the maximum set for the check.
    BarProgress(*ProgBarMain).SetPosition(0);
    AddMessage(ResultLine(result));
}
