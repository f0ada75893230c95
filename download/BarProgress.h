// The progress of the HEX check, the HEX reading and the blocks on the window's bar.
#pragma once

#include "download/HexProgress.h"

class QProgressBar;

class BarProgress : public HexProgress {
  public:
    explicit BarProgress(QProgressBar& bar);
    // The position stays between 0 and the maximum. A maximum of 0 shows an empty bar,
    // not the bar's busy animation.
    void SetMax(int max) override;
    void SetPosition(int position) override;
    int Position() const override;

  private:
    void Show();

    QProgressBar& bar_;
    int max_ = 0;
    int position_ = 0;
};
