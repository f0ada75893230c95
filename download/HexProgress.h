// The progress bar as the HEX check and the HEX reading drive it, so that both run without
// a window.
#pragma once

class HexProgress {
  public:
    virtual ~HexProgress() = default;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
    virtual int Position() const = 0;
};
