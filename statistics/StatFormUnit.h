// The statistics window: its definition in forms/StatFormUnit.ui (the tree TreeView1 with its
// template of sample roots), no state and no handler of its own.
#pragma once

#include "ui_StatFormUnit.h"

#include <QDialog>

class TStatisticForm : public QDialog, public Ui::StatFormUi {
    Q_OBJECT

  public:
    explicit TStatisticForm(QWidget* owner = nullptr);
    ~TStatisticForm() override;
};

extern TStatisticForm* StatisticForm;
