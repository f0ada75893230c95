// The real boxes behind the dialog seam, under Qt's offscreen platform.
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(MessageBox, PlainBoxStandsInTheMiddleOfTheScreenNotOfItsWindow) {
    // The owning window sits in the screen's corner, active, so a box centred on it would
    // stand far from the screen's middle.
    QWidget owner;
    owner.setGeometry(0, 0, 240, 120);
    owner.show();
    owner.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &owner && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), &owner);

    QRect shown;
    QString text;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        shown = box->frameGeometry();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    EXPECT_EQ(platform::MessageDlg("ERROR", platform::BoxKind::Plain, {platform::BoxButton::Ok}),
              platform::BoxButton::Ok);
    closer.stop();

    EXPECT_EQ(text, "ERROR");
    const QPoint middle = owner.screen()->availableGeometry().center();
    EXPECT_LE((shown.center() - middle).manhattanLength(), 2)
        << "box at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
        << shown.height();
}

} // namespace
