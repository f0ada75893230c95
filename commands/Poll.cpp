// Stub: single poll and status lines.
#include "core/MainUnit.h"

void TMainForm::BtnPollClick(QObject*) {}
void TMainForm::ShowStatus(std::uint8_t, std::uint8_t) {}
void TMainForm::ShowRejectReason(std::uint8_t) {}
void TMainForm::ShowFailure(std::uint8_t) {}
