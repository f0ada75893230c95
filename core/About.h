// The about box: its definition in forms/About.ui, no state and no handler of its own.
#pragma once

#include "ui_About.h"

#include <QDialog>

class TDlgAbout : public QDialog, public Ui::DlgAboutUi {
    Q_OBJECT

  public:
    explicit TDlgAbout(QWidget* owner = nullptr);
};

extern TDlgAbout* DlgAbout;
