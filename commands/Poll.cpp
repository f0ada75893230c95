// The single poll and the status lines of a poll reply.
#include "commands/BillTableDecoding.h"
#include "commands/StatusTables.h"
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"

#include <array>

void TMainForm::BtnPollClick(QObject*) {
    // Room for the 7-byte reply and then some.
    std::array<std::uint8_t, 16> frame{};
    if (SendCommand(cmdPoll, frame, 30) != 0)
        return;
    // A 6-byte reply has no second byte: frame byte 4 is its CRC and must not pass as data.
    ShowStatus(frame[frame::ReplyDataPos], ReplyDataByte(frame, 1));
}

void TMainForm::ShowStatus(std::uint8_t status, std::optional<std::uint8_t> second) {
    if (auto line = StatusLine(status, second, BillTable))
        AddMessage(*line);
}
