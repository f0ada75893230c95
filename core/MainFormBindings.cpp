// Every event of the main window and the handler it runs, in one place.
#include "core/MainUnit.h"
#include "platform/Application.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <exception>

namespace {

using Handler = void (TMainForm::*)(QObject*);

// Exceptions cannot cross Qt's event dispatch: show them as the application object would.
template <class Action> void Guarded(Action&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        platform::ShowException(error);
    }
}

void Run(TMainForm* form, Handler handler, QObject* sender) {
    Guarded([&] { (form->*handler)(sender); });
}

} // namespace

void TMainForm::BindEvents() {
    // Controls that stay usable whatever runs.
    auto plain = [this](QAbstractButton* button, Handler handler) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { Run(this, handler, button); });
    };
    // Controls that use or change the port: while one of them runs, a click on another is
    // dropped, so that no second exchange takes the bytes of the first.
    auto device = [this](QAbstractButton* button, Handler handler) {
        connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            if (DeviceBusy)
                return;
            DeviceBusy = true;
            Run(this, handler, button);
            DeviceBusy = false;
        });
    };

    plain(SpBtnAbout, &TMainForm::SpBtnAboutClick);
    plain(SpBtnHelp, &TMainForm::SpBtnHelpClick);
    plain(BtnExit, &TMainForm::BtnExitClick);
    // Live during the loop, which it stops.
    plain(BtnStopPoll, &TMainForm::BtnStopPollClick);
    plain(BtnViewStatistic, &TMainForm::BtnViewStatisticClick);

    device(BtnResetSoft, &TMainForm::BtnResetSoftClick);
    device(BtnResetHard, &TMainForm::BtnResetHardClick);
    device(BtnEnableBill, &TMainForm::BtnEnableBillClick);
    device(BtnDisableBill, &TMainForm::BtnDisableBillClick);
    device(BtnSetSecurity, &TMainForm::BtnSetSecurityClick);
    device(BtnGetStatus, &TMainForm::BtnGetStatusClick);
    device(BtnStack, &TMainForm::BtnStackClick);
    device(BtnReturn, &TMainForm::BtnReturnClick);
    device(BtnIdentification, &TMainForm::BtnIdentificationClick);
    device(BtnHold, &TMainForm::BtnHoldClick);
    device(BtnGetDescription, &TMainForm::BtnGetDescriptionClick);
    device(BtnPoll, &TMainForm::BtnPollClick);
    device(BtnReqBarCode, &TMainForm::BtnReqBarCodeClick);
    device(BtnSetParamBarCode, &TMainForm::BtnSetParamBarCodeClick);
    device(Button2, &TMainForm::Button2Click);
    // Its reactions are direct calls inside this click, so the guard does not drop them.
    device(BtnStartPoll, &TMainForm::BtnStartPollClick);
    device(BtnDownload, &TMainForm::BtnDownloadClick);
    device(Button1, &TMainForm::Button1Click);
    device(BtnReqStat, &TMainForm::BtnReqStatClick);

    // F1 anywhere in the window: the platform's help for the window's help context.
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this,
            [this] { Guarded([this] { platform::ShowHelpContext(HelpFile(), HelpContext()); }); });

    connect(TimerDelay, &QTimer::timeout, this,
            [this] { Run(this, &TMainForm::TimerDelayTimer, TimerDelay); });
    connect(TimerComPort, &QTimer::timeout, this,
            [this] { Run(this, &TMainForm::TimerComPortTimer, TimerComPort); });
}
