/*
 * Puts a real console window in front of an emulated validator for each test and takes it down
 * afterwards. StartConsole maps the ports before it creates the window, because the start-up
 * search reads that mapping, and it then empties the log, the frames and the dialog boxes so that
 * a test sees only its own traffic. Log and Sent read back what the window and the emulator have
 * gathered since.
 */
#include "tests/support/ConsoleFixture.h"

#include "platform/FormFactory.h"
#include "statistics/StatFormUnit.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdlib>

void MapPorts(const std::vector<std::string>& paths) {
    for (int i = 0; i < 4; ++i) {
        std::string var = "VALIX_COM" + std::to_string(i + 1);
        // A short list is padded: StartConsole passes one path, so VALIX_COM2 to VALIX_COM4 get
        // the missing device.
        std::string path =
            i < static_cast<int>(paths.size()) && !paths[i].empty() ? paths[i] : MissingDevice();
        ::setenv(var.c_str(), path.c_str(), 1);
    }
}

std::string MissingDevice() {
    return "/nonexistent/valix-no-such-port";
}

void ConsoleFixture::TearDown() {
    // The statistics window was created with form as its argument, so it goes first.
    delete StatisticForm;
    StatisticForm = nullptr;
    delete form;
    form = nullptr;
    MainForm = nullptr;
}

void ConsoleFixture::StartConsole() {
    MapPorts({emulator.Path()});
    CreateConsole();
    ASSERT_NE(form->PortHandle, nullptr) << "the start-up search did not find the emulator";
    ClearLog();
    emulator.ClearFrames();
    dialogs.boxes.clear();
}

void ConsoleFixture::CreateConsole() {
    form = CreateForm(MainForm);
    // As the program entry does: the statistics window right after the main window.
    CreateForm(StatisticForm, form);
}

std::vector<std::string> ConsoleFixture::Log() const {
    std::vector<std::string> lines;
    QTextDocument* doc = form->MemoMessage->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toLatin1().toStdString());
    // An empty log holds one empty block, and so does a log of one empty line.
    if (form->CountLogLines() == 0)
        lines.clear();
    return lines;
}

void ConsoleFixture::ClearLog() {
    form->MemoMessage->clear();
}

std::vector<emu::Bytes> ConsoleFixture::Sent() const {
    std::vector<emu::Bytes> out;
    for (const auto& r : emulator.Frames())
        out.push_back(r.frame);
    return out;
}
