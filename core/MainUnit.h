// The main window: its controls (from forms/MainForm.ui), the program state that every
// subsystem shares, and the handlers of all subsystems. Handlers are defined in the folder
// of the subsystem that owns them.
#pragma once

#include "core/Frame.h"
#include "core/WorkCom.h"
#include "ui_MainForm.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QTimer;
class QCloseEvent;

// Log texts are 8-bit strings, shown as Latin-1 up to their first zero character.
using AnsiString = std::string;

// The line of 34 '=' that opens most results in the log.
extern const char* const Separator;

class TMainForm : public QWidget, public Ui::MainFormUi {
    Q_OBJECT

  public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // Window life cycle.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void BtnExitClick(QObject* Sender);
    void SpBtnAboutClick(QObject* Sender);
    void SpBtnHelpClick(QObject* Sender);
    void TimerDelayTimer(QObject* Sender);
    void TimerComPortTimer(QObject* Sender);
    // The help file and context that the window's definition names.
    std::string HelpFile() const;
    int HelpContext() const;

    // Appends one line; the log keeps at most 101 shown lines (word-wrapped lines count).
    void AddMessage(AnsiString text);
    // The lines the log shows now, wrapped parts of a text counted one by one.
    int CountLogLines() const;
    // Waits on TimerDelay while window messages are handled; sleeps between events.
    void Delay(std::int32_t milliseconds);

    // Completes the request in the buffer: Sync, Address, Length and Command from the command
    // length table, then Crc16. The caller's Data from byte 4 is left as it is.
    void BuildFrame(std::uint8_t command, std::span<std::uint8_t> frame);
    // One exchange: build, write, read the reply into the same buffer, log dumps and failure
    // texts. timeout counts units of 10 ms. 0 on a good reply, scNoPort with no port open,
    // else the negative rf code whose text is already logged.
    int SendCommand(std::uint8_t command, std::span<std::uint8_t> frame, int timeout);

    // Device search and resets.
    void BtnResetHardClick(QObject* Sender);
    void BtnResetSoftClick(QObject* Sender);

    // Single poll and status lines.
    void BtnPollClick(QObject* Sender);
    // second: the reply's second data byte, when it carries one.
    void ShowStatus(std::uint8_t status, std::optional<std::uint8_t> second);

    // Bit-string input: group 1 enable, 2 escrow, 3 security. False after its error box.
    bool ReadBitBytes(std::uint8_t group, std::span<std::uint8_t, 3> out);

    // Command buttons.
    void BtnGetStatusClick(QObject* Sender);
    void BtnSetSecurityClick(QObject* Sender);
    void BtnSetParamBarCodeClick(QObject* Sender);
    void BtnEnableBillClick(QObject* Sender);
    void BtnDisableBillClick(QObject* Sender);
    void BtnStackClick(QObject* Sender);
    void BtnReturnClick(QObject* Sender);
    void BtnHoldClick(QObject* Sender);
    void BtnReqBarCodeClick(QObject* Sender);
    void BtnIdentificationClick(QObject* Sender);
    void BtnGetDescriptionClick(QObject* Sender);

    // ACK and control locking.
    void SendAck();
    void Button2Click(QObject* Sender);
    void EnableControls(bool Enable, bool WithStopPoll);

    // Polling loop: "Start Poll" returns only when the loop ends.
    void BtnStartPollClick(QObject* Sender);
    void BtnStopPollClick(QObject* Sender);

    // Download and CRC32.
    void BtnDownloadClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    // Runs the download sub-protocol with the file's bytes on the open port: 0 when the
    // validator accepted the finish, 1 when an exchange failed (nothing is sent after it),
    // 2 when the file cannot be read into HexImage.
    std::uint8_t DownloadHexFile(std::span<const std::uint8_t> file);

    // Statistics request and window.
    void BtnReqStatClick(QObject* Sender);
    void BtnViewStatisticClick(QObject* Sender);

    // Components without a place on screen.
    QTimer* TimerDelay = nullptr;
    QTimer* TimerComPort = nullptr;
    static constexpr const char* OpenDlgFilter = "HEX-Files(*.hex)|*.hex";

    // Program state.
    HANDLE PortHandle = nullptr; // the one open port; null when none
    TComPort* ComPort = nullptr;
    bool PollActive = false;
    std::uint8_t LastState = 0;
    bool StopRequest = false;
    std::array<AnsiString, 24> BillTable;
    std::vector<std::uint8_t> HexImage;

    // Set while a clicked handler that uses or changes the port runs; further such clicks
    // are dropped, so a second exchange cannot steal the bytes of the first.
    bool DeviceBusy = false;

  signals:
    // The main window has closed; the program ends.
    void Closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BindEvents();
    // Builds the request in the buffer, writes it on the open port and, with "Show Messages"
    // on, logs its dump.
    void WriteRequest(std::uint8_t command, std::span<std::uint8_t> frame);
    // Tries COM1 to COM4 with the command until one answers; leaves that port open.
    bool SearchPorts(std::uint8_t command, int limit, bool busReset, std::span<std::uint8_t> frame,
                     std::string& found);
};

// The program-wide window instance; set before the window's constructor runs.
extern TMainForm* MainForm;
