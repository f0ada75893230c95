// Identification and bill table requests.
#include "commands/BillTableDecoding.h"
#include "core/MainUnit.h"
#include "core/ReplyFrame.h"

#include <array>

void TMainForm::BtnIdentificationClick(QObject*) {
    std::array<std::uint8_t, IdentificationFrameSize> frame{};
    // On a failed exchange the handler stops here, so no fields are decoded from an incomplete
    // frame.
    if (SendCommand(cmdIdentification, frame, 60) != 0)
        return;
    // Fields are read at fixed places whatever the reply's length.
    ClearBeyondReply(frame, frame.size());
    const auto data =
        std::span<const std::uint8_t>(frame).subspan<frame::ReplyDataPos, IdentificationDataSize>();
    AddMessage(Separator);
    for (const auto& line : IdentificationLines(ReadIdentification(data)))
        AddMessage(line);
}

// Logs each bill type and replaces the stored texts that ShowStatus passes on for its status
// lines. A failed request leaves the previous table in place.
void TMainForm::BtnGetDescriptionClick(QObject*) {
    std::array<std::uint8_t, BillTableFrameSize> frame{};
    if (SendCommand(cmdGetBillTable, frame, 200) != 0)
        return;
    ClearBeyondReply(frame, frame.size());
    const auto data =
        std::span<const std::uint8_t>(frame).subspan<frame::ReplyDataPos, BillTableDataSize>();
    AddMessage(Separator);
    BillTexts texts;
    for (std::size_t type = 0; type < BillTypeCount; ++type) {
        // Entries lie back to back, five bytes each: type 23 starts at byte 115 and ends with the
        // last of the 120 data bytes.
        const BillTableEntry entry =
            ReadBillTableEntry(data.subspan(type * BillTableEntrySize).first<BillTableEntrySize>());
        texts[type] = BillTableText(entry);
        AddMessage(BillTableLine(type, entry));
    }
    // Stored only once all entries are decoded, so the table is never half new.
    BillTable = std::move(texts);
}
