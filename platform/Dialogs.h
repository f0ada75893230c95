// The one seam through which the program shows modal boxes and the open-file dialog.
// The program uses Qt's boxes; tests install a scripted responder instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class BoxKind { Error, Warning, Information, Plain };
enum class BoxButton { Yes, No, Ok, Cancel };

struct BoxRequest {
    BoxKind kind = BoxKind::Plain;
    std::string title;
    std::string text; // 8-bit text, shown as Latin-1
    std::vector<BoxButton> buttons;
};

class DialogResponder {
  public:
    virtual ~DialogResponder() = default;
    virtual BoxButton MessageBox(const BoxRequest& request) = 0;
    // The chosen file name, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> OpenFile(const std::string& title,
                                                const std::string& filter) = 0;
};

// Null restores the real dialogs. The responder is not owned.
void SetDialogResponder(DialogResponder* responder);

BoxButton ShowMessageBox(const BoxRequest& request);
std::optional<std::string> ShowOpenDialog(const std::string& title, const std::string& filter);

// The message dialog with icon: the caption follows the kind ("Error", "Warning", ...).
BoxButton MessageDlg(const std::string& text, BoxKind kind, std::vector<BoxButton> buttons);

} // namespace platform
