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
    const StatusEntry* entry = FindStatus(status);
    if (entry == nullptr)
        return;
    if (entry->kind == StatusKind::Rejecting) {
        ShowRejectReason(second.value_or(0));
        return;
    }
    if (entry->kind == StatusKind::Failure) {
        ShowFailure(second.value_or(0));
        return;
    }
    if (auto line = StatusLine(status, second, BillTable))
        AddMessage(*line);
}

void TMainForm::ShowRejectReason(std::uint8_t code) {
    if (auto line = RejectReasonLine(code))
        AddMessage(*line);
}

void TMainForm::ShowFailure(std::uint8_t code) {
    if (auto line = FailureLine(code))
        AddMessage(*line);
}
