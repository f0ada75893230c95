#include "statistics/StatFormUnit.h"

TStatisticForm* StatisticForm = nullptr;

// Close box only: no minimise, maximise or help button.
TStatisticForm::TStatisticForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setupUi(this);
}
