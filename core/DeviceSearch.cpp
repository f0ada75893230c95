/*
 * Finds the validator on COM1 to COM4 and runs the hard and soft reset buttons. SearchPorts opens
 * the ports in turn and leaves the first one that answers in PortHandle, the handle both handlers
 * share. The hard reset closes an open port and searches again, while the soft reset searches only
 * when no port is open.
 */
#include "core/MainUnit.h"
#include "platform/Application.h"
#include "platform/ComboBox.h"
#include "platform/Dialogs.h"

#include <array>
#include <string>

namespace {

constexpr char PortDigits[] = {'1', '2', '3', '4'};

std::string FoundText(char digit) {
    return std::string("BV has been found at COM") + digit + "!";
}

void ShowNotFound() {
    platform::MessageDlg("BV wasn't found!", platform::BoxKind::Error, {platform::BoxButton::Yes});
}

} // namespace

bool TMainForm::SearchPorts(std::uint8_t command, int limit, bool busReset,
                            std::span<std::uint8_t> frame, std::string& found) {
    for (int n = 1; n <= 4; ++n) {
        ProgBarMain->setValue(n);
        // Filled in before the port is tried, so after a failed search it still names COM4; use it
        // only when the result is true.
        found = FoundText(PortDigits[n - 1]);
        // Read anew for each port: a change during the search counts from the next port on.
        int baud = platform::ItemIndex(*CmbBoxRate) == 0 ? 9600 : 19200;
        PortHandle = ComPort->OpenPort(PortDigits[n - 1], baud);
        if (PortHandle == nullptr) {
            platform::Sleep(300);
            continue;
        }
        // The RTS pulse and the wait after it add 2050 ms for each port that opens; Delay handles
        // window messages meanwhile.
        if (busReset) {
            ComPort->SetRts(true, PortHandle);
            Delay(50);
            ComPort->SetRts(false, PortHandle);
            Delay(2000);
        }
        if (SendCommand(command, frame, limit) == 0)
            return true;
        // Close before the next OpenPort overwrites PortHandle, or the handle would leak. Null
        // after the last port marks that none is open.
        CloseHandle(PortHandle);
        PortHandle = nullptr;
    }
    return false;
}

void TMainForm::BtnResetHardClick(QObject* Sender) {
    std::array<std::uint8_t, 11> frame{};
    BtnResetHard->setEnabled(false);
    ProgBarMain->setRange(0, 8);
    if (PortHandle != nullptr) {
        CloseHandle(PortHandle);
        PortHandle = nullptr;
    }
    std::string found;
    if (!SearchPorts(cmdPoll, 30, true, frame, found)) {
        ShowNotFound();
    } else {
        AddMessage(Separator);
        AddMessage(found);
        BtnPollClick(Sender);
    }
    ProgBarMain->setValue(0);
    BtnResetHard->setEnabled(true);
}

void TMainForm::BtnResetSoftClick(QObject*) {
    std::array<std::uint8_t, 12> frame{};
    BtnResetSoft->setEnabled(false);
    if (PortHandle != nullptr) {
        // An open port gets 50 units of 10 ms, so 500 ms, to answer; the search allows 300 ms.
        if (SendCommand(cmdReset, frame, 50) == 0)
            AddMessage(Separator);
    } else {
        ProgBarMain->setRange(0, 4);
        std::string found;
        if (!SearchPorts(cmdReset, 30, false, frame, found)) {
            ShowNotFound();
        } else {
            AddMessage(Separator);
            AddMessage(found);
            AddMessage("The Reset-soft is executed successfully!");
        }
    }
    ProgBarMain->setValue(0);
    BtnResetSoft->setEnabled(true);
}
