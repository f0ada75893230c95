// Locking the command controls while the polling loop or the download runs.
#include "core/MainUnit.h"

#include <QWidget>
#include <initializer_list>

void TMainForm::EnableControls(bool Enable, bool WithStopPoll) {
    // The bit-string groups are locked box by box, not through their group boxes, and the
    // barcode length, poll reaction, "Show Messages" and "View Statistics" stay as they are.
    const std::initializer_list<QWidget*> controls = {
        EditEnBillByte1,   EditEnBillByte2,
        EditEnBillByte3,   EditEscBillByte1,
        EditEscBillByte2,  EditEscBillByte3,
        EditSecurityByte1, EditSecurityByte2,
        EditSecurityByte3, CmbBoxRate,
        BtnDisableBill,    BtnDownload,
        BtnEnableBill,     BtnGetDescription,
        BtnGetStatus,      BtnHold,
        BtnIdentification, BtnPoll,
        BtnStartPoll,      BtnReqStat,
        BtnResetSoft,      BtnResetHard,
        BtnReturn,         BtnSetSecurity,
        BtnStack,          BtnSetParamBarCode,
        BtnReqBarCode,     BtnExit,
        Button1,           Button2,
    };
    for (QWidget* control : controls)
        control->setEnabled(Enable);
    if (WithStopPoll)
        BtnStopPoll->setEnabled(Enable);
}
