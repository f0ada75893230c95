// The command buttons: status, security, barcode set-up and extraction, enabling and
// disabling bill types, stack, return and hold.
#include "commands/BitString.h"
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"
#include "platform/ComboBox.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint8_t* RequestData(std::span<std::uint8_t> frame) {
    return frame.data() + frame::RequestDataPos;
}

// Stack, Return and Hold: no data, and one line of their own without a Separator.
void SendBillCommand(TMainForm& form, std::uint8_t command, const char* done) {
    std::array<std::uint8_t, 12> frame{};
    if (form.SendCommand(command, frame, 30) != 0)
        return;
    form.AddMessage(done);
}

} // namespace

void TMainForm::BtnGetStatusClick(QObject*) {
    std::array<std::uint8_t, 20> frame{};
    if (SendCommand(cmdGetStatus, frame, 50) != 0)
        return;
    ClearBeyondReply(frame, frame::ReplyDataPos + 6);
    const auto data = std::span(frame).subspan<frame::ReplyDataPos, 6>();
    AddMessage(Separator);
    AddMessage("*********  Bill types enable  ********");
    AddMessage(BitLine(data.first<3>()));
    AddMessage("******  Bill types set security  ******");
    AddMessage(BitLine(data.last<3>()));
}

void TMainForm::BtnSetSecurityClick(QObject*) {
    std::array<std::uint8_t, 12> frame{};
    if (!ReadBitBytes(3, std::span(frame).subspan<frame::RequestDataPos, 3>()))
        return;
    if (SendCommand(cmdSetSecurity, frame, 30) != 0)
        return;
    AddMessage(Separator);
    AddMessage("The Security-command is executed");
}

void TMainForm::BtnSetParamBarCodeClick(QObject*) {
    std::array<std::uint8_t, 12> frame{};
    std::uint8_t* data = RequestData(frame);
    data[0] = 0x01;
    // No item chosen (-1) gives 4 digits.
    data[1] = static_cast<std::uint8_t>(2 * platform::ItemIndex(*CmbBoxLenghtBarCode) + 6);
    if (SendCommand(cmdSetBarcodeParameters, frame, 30) != 0)
        return;
    AddMessage(Separator);
    AddMessage("The Setup Barcode-command is executed");
}

void TMainForm::BtnEnableBillClick(QObject*) {
    std::array<std::uint8_t, 16> frame{};
    if (!ReadBitBytes(1, std::span(frame).subspan<frame::RequestDataPos, 3>()))
        return;
    if (!ReadBitBytes(2, std::span(frame).subspan<frame::RequestDataPos + 3, 3>()))
        return;
    const std::uint8_t* data = RequestData(frame);
    // Nothing to enable: the escrow bytes alone do not make a command.
    if (data[0] == 0 && data[1] == 0 && data[2] == 0)
        return;
    if (SendCommand(cmdEnableBillTypes, frame, 30) != 0)
        return;
    AddMessage(Separator);
    AddMessage("The Enable Bill Types-command is executed");
}

void TMainForm::BtnDisableBillClick(QObject*) {
    std::array<std::uint8_t, 16> frame{}; // Data bytes 0-5 stay zero
    if (SendCommand(cmdEnableBillTypes, frame, 30) != 0)
        return;
    AddMessage(Separator);
    AddMessage("The Disable Bill Types-command is executed");
}

void TMainForm::BtnStackClick(QObject*) {
    SendBillCommand(*this, cmdStack, "The Stack-command is executed");
}

void TMainForm::BtnReturnClick(QObject*) {
    SendBillCommand(*this, cmdReturn, "The Return-command is executed");
}

void TMainForm::BtnHoldClick(QObject*) {
    SendBillCommand(*this, cmdHold, "The Hold-command is executed");
}

void TMainForm::BtnReqBarCodeClick(QObject*) {
    std::array<std::uint8_t, 24> frame{};
    if (SendCommand(cmdExtractBarcodeData, frame, 60) != 0)
        return;
    // The length comes from the combo box as it stands now, never from the reply.
    const int pairs = platform::ItemIndex(*CmbBoxLenghtBarCode) + 3;
    const std::size_t count = std::min<std::size_t>(
        2 * static_cast<std::size_t>(std::max(pairs, 0)), frame.size() - frame::ReplyDataPos);
    ClearBeyondReply(frame, frame::ReplyDataPos + count);
    AnsiString line = "BarCode: ";
    // Bytes go in as they are; the log shows them as Latin-1 up to a zero byte.
    line.append(reinterpret_cast<const char*>(frame.data() + frame::ReplyDataPos), count);
    line += ';';
    AddMessage(line);
}
