/*
 * Opens the help file first and touches the window after that, so a failed open leaves a help text
 * already on show unchanged.
 */
#include "platform/HelpViewer.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace platform {

HelpViewer& HelpViewer::Instance() {
    static HelpViewer viewer;
    return viewer;
}

void HelpViewer::ShowFile(const std::string& fileName) {
    QString path = QDir(QCoreApplication::applicationDirPath())
                       .filePath(QString::fromLatin1(fileName.c_str()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(BoxRequest{BoxKind::Error,
                                  "Help",
                                  "Cannot open the help file " + fileName + ".",
                                  {BoxButton::Ok}});
        return;
    }
    // Closing the window merely hides it, so later calls reuse it and replace its title and text.
    if (!window_) {
        window_ = new QPlainTextEdit;
        // This static object outlives the application object, so the pointer is cleared when that
        // object is destroyed.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [this] { window_ = nullptr; });
        window_->setReadOnly(true);
        window_->resize(520, 420);
    }
    window_->setWindowTitle(QString::fromLatin1(fileName.c_str()));
    window_->setPlainText(QString::fromLatin1(file.readAll()));
    window_->show();
    window_->raise();
}

} // namespace platform
