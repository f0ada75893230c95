/*
 * Keeps a clamped position and maximum of its own and mirrors both to a QProgressBar after each
 * change. A maximum of 0 is shown as the range 0 to 1, since Qt animates 0 to 0.
 */
#include "download/BarProgress.h"

#include <QProgressBar>
#include <algorithm>

BarProgress::BarProgress(QProgressBar& bar)
    : bar_(bar), max_(std::max(0, bar.maximum())), position_(std::clamp(bar.value(), 0, max_)) {}

void BarProgress::SetMax(int max) {
    max_ = std::max(0, max);
    position_ = std::min(position_, max_);
    Show();
}

void BarProgress::SetPosition(int position) {
    position_ = std::clamp(position, 0, max_);
    Show();
}

int BarProgress::Position() const {
    return position_;
}

void BarProgress::Show() {
    bar_.setRange(0, std::max(1, max_));
    bar_.setValue(position_);
}
