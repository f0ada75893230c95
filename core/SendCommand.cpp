/*
 * Carries out one request and its reply on the serial port and logs failures. The caller's buffer
 * first holds the request and is then overwritten by the reply, so each is dumped while it is
 * still there. A result of 0 leaves a checked reply in that buffer.
 */
#include "core/HexDump.h"
#include "core/MainUnit.h"
#include "platform/Dialogs.h"

void TMainForm::BuildFrame(std::uint8_t command, std::span<std::uint8_t> frame) {
    // A code outside the table goes out as a plain frame without data.
    std::uint8_t length = CommandLength(command).value_or(6);
    if (frame.size() < length)
        return;
    frame[frame::SyncPos] = frame::Sync;
    frame[frame::AddressPos] = frame::Address;
    frame[frame::LengthPos] = length;
    frame[frame::CommandPos] = command;
    std::uint16_t crc = ComPort->CalcCrc16(frame, length);
    // The checksum covers the bytes before it and goes out low byte first, 0x1234 as 34 12.
    frame[length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length - 1] = static_cast<std::uint8_t>(crc >> 8);
}

void TMainForm::WriteRequest(std::uint8_t command, std::span<std::uint8_t> frame) {
    BuildFrame(command, frame);
    ComPort->WriteFrame(frame, PortHandle);
    if (CheckBox1->isChecked()) {
        AddMessage(Separator);
        AddMessage("-> " + HexDump(frame, frame[frame::LengthPos]));
    }
}

int TMainForm::SendCommand(std::uint8_t command, std::span<std::uint8_t> frame, int timeout) {
    if (PortHandle == nullptr) {
        platform::MessageDlg("Execute search and reset of the BV!", platform::BoxKind::Error,
                             {platform::BoxButton::Yes});
        return scNoPort;
    }
    WriteRequest(command, frame);
    int result = ComPort->ReadFrame(frame, timeout, PortHandle, command);
    // After a time-out the buffer may still hold the request or only part of a reply, so it is not
    // dumped.
    if (CheckBox1->isChecked() && result != rfTimeout) {
        AddMessage(Separator);
        AddMessage("<- " + HexDump(frame, frame[frame::LengthPos]));
    }
    if (result > 0) {
        if (frame[frame::ReplyDataPos] != LastState)
            AddMessage(Separator);
        return 0;
    }
    AddMessage(Separator);
    // With the state cleared, a following good reply whose first data byte is nonzero starts with
    // a separator again.
    LastState = 0;
    switch (result) {
    case rfInvalidCommand:
        AddMessage("Invalid command!");
        break;
    case rfBadStatistics:
        AddMessage("Statistic data is not correct!");
        break;
    case rfTimeout:
        AddMessage("Time-out!");
        break;
    default:
        AddMessage("Error CRC!");
        break;
    }
    return result;
}
