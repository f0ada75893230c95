// Program entry: create the three windows in order, then run the message loop.
#include "core/About.h"
#include "core/MainUnit.h"
#include "platform/Application.h"
#include "platform/FormFactory.h"
#include "statistics/StatFormUnit.h"

#include <QApplication>
#include <QScreen>
#include <exception>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("VALIX");
    // Only the main window's closing ends the program, not the last visible window's.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        CreateForm(MainForm);
        QObject::connect(MainForm, &TMainForm::Closed, &app, &QApplication::quit);
        // Owned by the main window so that they are centred over it.
        CreateForm(StatisticForm, MainForm);
        CreateForm(DlgAbout, MainForm);
        if (QScreen* screen = QApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            MainForm->move(area.center() - MainForm->rect().center());
        }
        MainForm->show();
        QApplication::exec();
    } catch (const std::exception& error) {
        platform::ShowException(error);
    }
    delete DlgAbout;
    delete StatisticForm;
    delete MainForm;
    return 0;
}
