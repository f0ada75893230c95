// The polling loop: runs the validator unattended from "Start Poll" until "Stop Poll" or a
// confirmed close, reacting to the states that need the controller.
#include "commands/BillTableDecoding.h"
#include "commands/StatusTables.h"
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"
#include "platform/Application.h"
#include "platform/ComboBox.h"
#include "platform/Dialogs.h"

#include <array>
#include <optional>

namespace {

constexpr int PollTimeout = 30;       // 300 ms
constexpr int ReadinessTimeout = 200; // 2 s, as long as a bill table may take
constexpr int PauseSteps = 10;
constexpr unsigned PauseStepMs = 10;
// The last of the 24 bill types: the one that carries barcode data.
constexpr std::uint8_t BarcodeBillType = 0x17;

bool IsPowerUp(std::uint8_t status) {
    return status == stPowerUp || status == stPowerUpWithBillInAcceptor ||
           status == stPowerUpWithBillInStacker;
}

// Holds the readiness test's bill table as well as the poll reply.
using LoopFrame = std::array<std::uint8_t, BillTableFrameSize>;

// The reaction of the first matching case, or none.
void React(TMainForm& form, QObject* sender, std::uint8_t status,
           std::optional<std::uint8_t> billType, bool& initDone, LoopFrame& frame) {
    // A bill status without its second byte names no bill, so it never asks for a barcode.
    const bool barcodeBill = billType == BarcodeBillType;
    if (IsPowerUp(status)) {
        form.BtnResetSoftClick(sender);
        form.BtnResetSoft->setEnabled(false);
    } else if (status == stStacked && form.LastState != stStacked && barcodeBill) {
        form.BtnReqBarCodeClick(sender);
    } else if (status == stEscrow) {
        if (barcodeBill)
            form.BtnReqBarCodeClick(sender);
        // Any index but "Return", no selection included, stacks the bill.
        if (platform::ItemIndex(*form.CmbBoxPoll) == 0)
            form.BtnReturnClick(sender);
        else
            form.BtnStackClick(sender);
    } else if (status == stInitialize && !initDone) {
        // Only a validator that delivers its bill table is ready for the sequence.
        if (form.SendCommand(cmdGetBillTable, frame, ReadinessTimeout) != 0)
            return;
        initDone = true;
        form.BtnIdentificationClick(sender);
        form.BtnGetDescriptionClick(sender);
        form.BtnSetSecurityClick(sender);
    } else if (status == stUnitDisabled && initDone) {
        // Cleared first: a failed Enable Bill Types is not repeated until the next Initialize.
        initDone = false;
        form.BtnEnableBillClick(sender);
    }
}

void PollCycle(TMainForm& form, QObject* sender, bool& initDone) {
    LoopFrame frame{};
    if (form.SendCommand(cmdPoll, frame, PollTimeout) != 0)
        return;
    // Taken before the readiness test reuses the buffer; a byte the reply lacks stays unset.
    const std::optional<std::uint8_t> status = ReplyDataByte(frame, 0);
    const std::optional<std::uint8_t> second = ReplyDataByte(frame, 1);
    if (status && *status != form.LastState && !form.CheckBox1->isChecked())
        form.ShowStatus(*status, second);
    form.SendAck();
    // A reply without a status byte reports nothing to react to or to remember.
    if (!status)
        return;
    React(form, sender, *status, second, initDone, frame);
    form.LastState = *status;
}

// Plain sleeps, so the loop keeps its pace, with the window's messages handled in between.
void PollPause() {
    for (int step = 0; step < PauseSteps; ++step) {
        platform::Sleep(PauseStepMs);
        platform::ProcessMessages();
    }
}

} // namespace

void TMainForm::BtnStartPollClick(QObject* Sender) {
    if (PortHandle == nullptr) {
        platform::MessageDlg("Execute search and reset BV!", platform::BoxKind::Error,
                             {platform::BoxButton::Yes});
        return;
    }
    PollActive = true;
    bool InitDone = false;
    EnableControls(false, false);
    BtnResetSoftClick(Sender);
    BtnResetSoft->setEnabled(false);
    while (PollActive) {
        // The window is closing: leave it locked and let it go.
        if (StopRequest)
            return;
        PollCycle(*this, Sender, InitDone);
        PollPause();
    }
    EnableControls(true, false);
}

void TMainForm::BtnStopPollClick(QObject*) {
    PollActive = false;
}
