#include "statistics/StatFormUnit.h"

TStatisticForm* StatisticForm = nullptr;

// Close box only: no minimise, maximise or help button.
TStatisticForm::TStatisticForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setupUi(this);
}

// Owned by the main window, so it may go with it: the program-wide instance must not dangle.
TStatisticForm::~TStatisticForm() {
    if (StatisticForm == this)
        StatisticForm = nullptr;
}
