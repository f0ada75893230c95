/*
 * Turns toolkit-free box requests into Qt's modal boxes and file dialog. MessageDlg adds a caption
 * and goes through ShowMessageBox; that and ShowOpenDialog both ask Current(), which picks the
 * installed responder or the Qt one at each call, so a change takes effect from the next box on.
 * Strings go in as Latin-1 bytes, while a chosen file name comes back in the locale's 8-bit
 * encoding.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace platform {
namespace {

// Borrowed pointer: whoever installs a responder must keep it alive until it is replaced or
// cleared with null.
DialogResponder* responder = nullptr;

QMessageBox::StandardButton ToQt(BoxButton b) {
    switch (b) {
    case BoxButton::Yes:
        return QMessageBox::Yes;
    case BoxButton::No:
        return QMessageBox::No;
    case BoxButton::Ok:
        return QMessageBox::Ok;
    case BoxButton::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(BoxKind kind) {
    switch (kind) {
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Plain:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// "HEX-Files(*.hex)|*.hex" becomes Qt's "HEX-Files(*.hex) (*.hex)".
QString ToQtFilter(const std::string& filter) {
    QStringList parts = QString::fromLatin1(filter.c_str()).split('|');
    QStringList out;
    // Takes the parts in pairs of label and pattern; a last part without a partner is dropped.
    // "A|*.a;*.b|B|*.c" gives "A (*.a *.b);;B (*.c)", since Qt separates patterns by spaces and
    // filters by two semicolons.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

// Qt centres a box on the window that owns it; the plain box stands in the middle of the
// screen instead.
class Box : public QMessageBox {
  public:
    Box(const BoxRequest& request, QWidget* owner)
        : QMessageBox(ToIcon(request.kind), QString::fromLatin1(request.title.c_str()),
                      QString::fromLatin1(request.text.c_str()), QMessageBox::NoButton, owner),
          screenCentred_(request.kind == BoxKind::Plain) {}

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event); // sizes the box and places it on its owner
        // A spontaneous show comes from the window system, for instance on restoring a minimized
        // box; moving it then would undo where the user put it.
        if (!screenCentred_ || event->spontaneous())
            return;
        // Centres the frame with its title bar, not just the client area, within the part of the
        // screen that panels leave free.
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }

  private:
    bool screenCentred_;
};

class QtResponder : public DialogResponder {
  public:
    BoxButton MessageBox(const BoxRequest& request) override {
        Box box(request, QApplication::activeWindow());
        for (BoxButton b : request.buttons)
            box.addButton(ToQt(b));
        int answer = box.exec();
        for (BoxButton b : request.buttons)
            if (answer == ToQt(b))
                return b;
        // An answer that matches none of the requested buttons counts as the last one, so {Yes,
        // No} yields No; an empty list yields Ok.
        return request.buttons.empty() ? BoxButton::Ok : request.buttons.back();
    }
    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& filter) override {
        QString name = QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                    QString::fromLatin1(title.c_str()), QString(),
                                                    ToQtFilter(filter));
        if (name.isEmpty())
            return std::nullopt;
        // The locale's encoding, not Latin-1, because the name is meant for opening the file.
        return name.toLocal8Bit().toStdString();
    }
};

// The Qt responder is a local static, built on the first call and reused by later ones.
DialogResponder& Current() {
    static QtResponder qt;
    return responder != nullptr ? *responder : qt;
}

std::string TitleFor(BoxKind kind) {
    switch (kind) {
    case BoxKind::Error:
        return "Error";
    case BoxKind::Warning:
        return "Warning";
    case BoxKind::Information:
        return "Information";
    case BoxKind::Plain:
        return "";
    }
    return "";
}

} // namespace

void SetDialogResponder(DialogResponder* r) {
    responder = r;
}

BoxButton ShowMessageBox(const BoxRequest& request) {
    return Current().MessageBox(request);
}

std::optional<std::string> ShowOpenDialog(const std::string& title, const std::string& filter) {
    return Current().OpenFile(title, filter);
}

BoxButton MessageDlg(const std::string& text, BoxKind kind, std::vector<BoxButton> buttons) {
    return ShowMessageBox(BoxRequest{kind, TitleFor(kind), text, std::move(buttons)});
}

} // namespace platform
