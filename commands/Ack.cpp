// The acknowledgement: written without waiting, since the validator never answers it.
#include "core/MainUnit.h"
#include "platform/Dialogs.h"

#include <array>

void TMainForm::SendAck() {
    if (PortHandle == nullptr) {
        platform::MessageDlg("Execute search and reset of the BV", platform::BoxKind::Error,
                             {platform::BoxButton::Yes});
        return;
    }
    // A buffer of its own, so a caller's reply in its buffer survives.
    std::array<std::uint8_t, 6> frame{};
    WriteRequest(cmdAck, frame);
}

void TMainForm::Button2Click(QObject*) {
    SendAck();
}
