// Stand-in for the system help viewer: shows a plain-text help file read-only.
#pragma once

#include <string>

class QPlainTextEdit;

namespace platform {

class HelpViewer {
  public:
    static HelpViewer& Instance();
    // Looks the file up beside the program; a missing file is reported in a box.
    void ShowFile(const std::string& fileName);

    // The viewer window, null until a help file was shown; for tests.
    QPlainTextEdit* Window() const { return window_; }

  private:
    // Lives until the program ends; a widget must not outlive the application object.
    QPlainTextEdit* window_ = nullptr;
};

} // namespace platform
