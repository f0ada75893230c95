// Reading the three bit-string groups of the main window.
#include "commands/BitString.h"
#include "core/MainUnit.h"
#include "platform/Dialogs.h"

#include <QLineEdit>
#include <array>

// Parses one group's boxes straight into the caller's buffer, which the command handlers point at
// their request data. Bytes are stored box by box, so after a false return the earlier ones may
// already be overwritten and the request must not be sent.
bool TMainForm::ReadBitBytes(std::uint8_t group, std::span<std::uint8_t, 3> out) {
    std::array<QLineEdit*, 3> boxes;
    switch (group) {
    case 1:
        boxes = {EditEnBillByte1, EditEnBillByte2, EditEnBillByte3};
        break;
    case 2:
        boxes = {EditEscBillByte1, EditEscBillByte2, EditEscBillByte3};
        break;
    case 3:
        boxes = {EditSecurityByte1, EditSecurityByte2, EditSecurityByte3};
        break;
    default:
        // An unknown group fails without a dialog and leaves the output untouched.
        return false;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A character outside Latin-1 becomes '?' and is refused like any other.
        const QByteArray text = boxes[i]->text().toLatin1();
        const auto value = ParseBitString(std::string_view(text.constData(), text.size()));
        // The first bad box ends the reading, so one dialog appears however many are wrong.
        if (!value) {
            platform::MessageDlg("The incorrect value is entered!", platform::BoxKind::Error,
                                 {platform::BoxButton::Yes});
            return false;
        }
        out[i] = *value;
    }
    return true;
}
