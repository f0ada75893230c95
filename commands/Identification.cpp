// Stub: identification and bill table.
#include "core/MainUnit.h"

void TMainForm::BtnIdentificationClick(QObject*) {}
void TMainForm::BtnGetDescriptionClick(QObject*) {}
