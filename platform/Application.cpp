#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/HelpViewer.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

namespace {

std::atomic<SleepObserver> sleepObserver{nullptr};

} // namespace

void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProcessMessagesOrWait() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Sleep(unsigned milliseconds) {
    if (SleepObserver observer = sleepObserver.load())
        observer(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepObserver(SleepObserver observer) {
    sleepObserver.store(observer);
}

void ShowException(const std::exception& error) {
    // The box decodes its strings as Latin-1, so the title is encoded that way first; a character
    // outside Latin-1 does not survive.
    std::string title = QCoreApplication::applicationName().toLatin1().toStdString();
    ShowMessageBox(BoxRequest{BoxKind::Error, title, error.what(), {BoxButton::Ok}});
}

void ShowHelpContents(const std::string& helpFile) {
    HelpViewer::Instance().ShowFile(helpFile);
}

void ShowHelpContext(const std::string& helpFile, int) {
    HelpViewer::Instance().ShowFile(helpFile);
}

} // namespace platform
