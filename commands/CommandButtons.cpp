// Stub: command buttons and bit strings.
#include "core/MainUnit.h"

bool TMainForm::ReadBitBytes(std::uint8_t, std::span<std::uint8_t, 3>) { return false; }
void TMainForm::BtnGetStatusClick(QObject*) {}
void TMainForm::BtnSetSecurityClick(QObject*) {}
void TMainForm::BtnSetParamBarCodeClick(QObject*) {}
void TMainForm::BtnEnableBillClick(QObject*) {}
void TMainForm::BtnDisableBillClick(QObject*) {}
void TMainForm::BtnStackClick(QObject*) {}
void TMainForm::BtnReturnClick(QObject*) {}
void TMainForm::BtnHoldClick(QObject*) {}
void TMainForm::BtnReqBarCodeClick(QObject*) {}
void TMainForm::SendAck() {}
void TMainForm::Button2Click(QObject*) {}
void TMainForm::EnableControls(bool, bool) {}
