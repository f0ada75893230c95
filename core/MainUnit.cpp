/*
 * Sets up the main window and its shared state, keeps a bounded log and provides a wait that still
 * handles window messages. The constructor must come first, since FormCreate starts a device
 * search that needs the timers, the port object and a log already laid out. AddMessage asks
 * CountLogLines whether to trim before it appends. Closing passes through closeEvent, where
 * FormCloseQuery can refuse; the destructor closes the port.
 */
#include "core/MainUnit.h"

#include "core/About.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FormFont.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

TMainForm* MainForm = nullptr;

const char* const Separator = "==================================";

namespace {
constexpr int MaxLogLines = 100;
// Marks the log's first block as a line: when that line is empty, the document alone cannot
// tell it from an empty log.
constexpr int EmptyLine = 1;

bool LogIsEmpty(QTextDocument* doc) {
    return doc->isEmpty() && doc->firstBlock().userState() != EmptyLine;
}
} // namespace

TMainForm::TMainForm(QWidget* owner) : QWidget(owner) {
    setupUi(this);
    platform::ApplyFontPixelHeight(*this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    TimerDelay = new QTimer(this);
    TimerDelay->setTimerType(Qt::PreciseTimer);
    TimerComPort = new QTimer(this);
    TimerComPort->setTimerType(Qt::PreciseTimer);

    // The log counts lines as shown; lay it out now, since the start-up search writes to it
    // before the window is first shown.
    MemoMessage->ensurePolished();
    QResizeEvent resize(MemoMessage->size(), QSize());
    QCoreApplication::sendEvent(MemoMessage, &resize);
    // Qt ignores a wrap mode that is already set, so switching away and back forces a new layout
    // at the current width.
    MemoMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    HexImage.assign(131072, 0);
    ComPort = new TComPort;
    PortHandle = nullptr;
    BindEvents();
}

TMainForm::~TMainForm() {
    // Closes the port while ComPort still exists. FormDestroy nulls the handle, so a second call
    // does nothing.
    FormDestroy(this);
    delete ComPort;
}

void TMainForm::FormCreate(QObject*) {
    CmbBoxPoll->setCurrentIndex(0);
    CmbBoxRate->setCurrentIndex(0);
    LastState = 0;
    CmbBoxLenghtBarCode->setCurrentIndex(6);
    StopRequest = false;
    BtnResetHardClick(this);
}

void TMainForm::FormDestroy(QObject*) {
    if (PortHandle != nullptr) {
        CloseHandle(PortHandle);
        PortHandle = nullptr;
    }
}

void TMainForm::FormCloseQuery(QObject*, bool& CanClose) {
    platform::BoxButton answer =
        platform::MessageDlg("Close the programm?", platform::BoxKind::Warning,
                             {platform::BoxButton::Ok, platform::BoxButton::Cancel});
    // Only Cancel keeps the window open; any other answer lets it close and sets StopRequest.
    if (answer == platform::BoxButton::Cancel) {
        CanClose = false;
        return;
    }
    StopRequest = true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void TMainForm::BtnExitClick(QObject*) {
    close();
}

void TMainForm::SpBtnAboutClick(QObject*) {
    if (DlgAbout != nullptr)
        DlgAbout->exec();
}

void TMainForm::SpBtnHelpClick(QObject*) {
    platform::ShowHelpContents(HelpFile());
}

std::string TMainForm::HelpFile() const {
    return property("helpFile").toString().toStdString();
}

int TMainForm::HelpContext() const {
    return property("helpContext").toInt();
}

void TMainForm::TimerDelayTimer(QObject*) {
    // A QTimer repeats by default; stopping it at its first tick makes it fire once and ends the
    // loop in Delay.
    TimerDelay->stop();
}

void TMainForm::TimerComPortTimer(QObject*) {
    TimerComPort->stop();
}

int TMainForm::CountLogLines() const {
    QTextDocument* doc = MemoMessage->document();
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Lays the block out first, as one not yet laid out would report no lines and a wrapped
        // text would count as 1.
        if (layout != nullptr)
            layout->ensureBlockLayout(block);
        lines += std::max(1, block.layout()->lineCount());
    }
    // A Qt document has at least one block, so the loop counts 1 even for an empty log.
    if (LogIsEmpty(doc))
        return 0;
    return lines;
}

void TMainForm::AddMessage(AnsiString text) {
    if (auto zero = text.find('\0'); zero != AnsiString::npos)
        text.resize(zero);
    // Removes at most one shown line per call: 101 lines become 100, and a text that fits on one
    // line makes 101 again. A text that wraps adds more than its call removes.
    if (CountLogLines() > MaxLogLines) {
        QTextDocument* doc = MemoMessage->document();
        QTextBlock first = doc->begin();
        QTextCursor cursor(first);
        QTextLayout* layout = first.layout();
        int shown = layout->lineCount() > 0 ? layout->lineAt(0).textLength() : first.length();
        // The block length includes the paragraph separator, hence the minus 1. A block of 10
        // characters has length 11: if its first line shows all 10, the block goes with its
        // separator. If that line shows only 6, those 6 go and the rest becomes the first line.
        if (shown >= first.length() - 1 && first.next().isValid())
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        else
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, shown);
        cursor.removeSelectedText();
    }
    QString line = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QTextDocument* doc = MemoMessage->document();
    if (LogIsEmpty(doc)) {
        // The first line goes into the document's one block, also when it is empty.
        MemoMessage->appendPlainText(line);
        doc->firstBlock().setUserState(EmptyLine);
    } else if (doc->isEmpty()) {
        // After one empty line the memo would write into that line; start a second one.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(line);
    } else {
        MemoMessage->appendPlainText(line);
    }
}

void TMainForm::Delay(std::int32_t milliseconds) {
    TimerDelay->setInterval(milliseconds);
    // TimerDelay is shared, so a Delay called by a handler that runs inside this loop restarts it,
    // and the one tick then ends both waits.
    TimerDelay->start();
    while (TimerDelay->isActive())
        platform::ProcessMessagesOrWait();
}
