// The command buttons against the emulator: request frames on the wire, bit-string
// refusals, the lines written after a good reply and the silence after a failed one.
#include "tests/support/ConsoleFixture.h"

#include "platform/WinComm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Handler = void (TMainForm::*)(QObject*);
using Lines = std::vector<std::string>;

// Log comparisons use this literal of 34 equals signs, so they fail if the logged separator
// changes in length or character.
const std::string Sep(34, '=');
const std::string NoPortText = "Execute search and reset of the BV!";
const std::string BadBitsText = "The incorrect value is entered!";

// Drives the form through its own widgets and reads back three results: frames at the emulator,
// log lines and message boxes. Tests that loop over a table keep one console for all their cases,
// so what a case leaves behind must be cleared before the next one presses its button.
class CommandButtons : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    // The handler is a pointer to a member function, called directly on the form with the form
    // itself as the sender argument. No click signal is involved, so this shows nothing about
    // which button is wired to which handler; the button table further down covers that.
    void Press(Handler handler) { std::invoke(handler, form, form); }

    // Texts of the nine bit-string boxes: enable, escrow, security.
    void SetBoxes(const std::array<const char*, 9>& texts) {
        // The order fixes what an index means in the case tables: 0 to 2 are the enable bytes, 3
        // to 5 escrow, 6 to 8 security. The refusal test relies on it when it reads boxes[0] and
        // boxes[6] back.
        std::array<QLineEdit*, 9> boxes{
            form->EditEnBillByte1,   form->EditEnBillByte2,   form->EditEnBillByte3,
            form->EditEscBillByte1,  form->EditEscBillByte2,  form->EditEscBillByte3,
            form->EditSecurityByte1, form->EditSecurityByte2, form->EditSecurityByte3};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(texts[i]);
    }
    // As bytes this is 0xFF three times for enable, then six zeros. The enable group must not be
    // all zero here, because Enable Bill Types then sends nothing.
    void SetDefaultBoxes() {
        SetBoxes({"11111111", "11111111", "11111111", "00000000", "00000000", "00000000",
                  "00000000", "00000000", "00000000"});
    }

    // An item by index (-1: none), or a text typed into the edit field.
    void ChooseBarcode(int item, const char* typed = nullptr) {
        // The index is set before the text because selecting an item overwrites the edit field.
        // With (6, "8 numbers") the field first shows item 6 and then the typed text.
        form->CmbBoxLenghtBarCode->setCurrentIndex(item);
        // Without a typed text, -1 also blanks the edit field, so no leftover text can name an
        // item.
        if (item < 0 || typed != nullptr)
            form->CmbBoxLenghtBarCode->setEditText(typed != nullptr ? typed : "");
    }

    // Call this after the inputs are set and just before the press, so that what the test then
    // reads comes from that press alone. It does not touch the input boxes.
    void Reset() {
        ClearLog();
        emulator.ClearFrames();
        dialogs.boxes.clear();
    }

    // The log after SendCommand's own lines: what the handler added at its end.
    Lines Tail(std::size_t count) const {
        // A log shorter than asked for is returned whole. The comparison then fails and prints
        // what was logged, instead of forming an iterator before the beginning, which is
        // undefined.
        Lines log = Log();
        if (log.size() < count)
            return log;
        return Lines(log.end() - static_cast<std::ptrdiff_t>(count), log.end());
    }
};

// The same nine texts as SetDefaultBoxes, as a constant that table rows can name.
constexpr std::array<const char*, 9> Defaults{"11111111", "11111111", "11111111",
                                              "00000000", "00000000", "00000000",
                                              "00000000", "00000000", "00000000"};

struct RequestCase {
    const char* name;
    Handler handler;
    std::array<const char*, 9> boxes;
    // The expected lengths follow 6 + 2 * item: item 0 gives 6, item 2 gives 10 and item 6 gives
    // 18 (0x12). No item gives 4, which is what the formula yields for -1.
    int barcodeItem; // -1: none chosen
    // The complete frame, CRC included. Its third byte counts the whole frame: 0x09 for Set
    // Security is two leading bytes, the length itself, the command, three data bytes and two CRC
    // bytes.
    emu::Bytes frame;
    // The default lets most rows leave this out, and null means nothing is typed. It has to stay
    // the last member, since the rows fill the struct by position.
    const char* typed = nullptr; // typed into the barcode length's edit field
};

// Some rows spell out the frame with its CRC bytes, others build it with emu::MakeRequest. The
// literal rows do not depend on that helper, so they still catch an error that the helper and the
// form might share.
TEST_F(CommandButtons, EveryRequestGoesOutAsItsFrame) {
    const std::vector<RequestCase> cases = {
        {"Get Status",
         &TMainForm::BtnGetStatusClick,
         Defaults,
         6,
         {0x02, 0x03, 0x06, 0x31, 0xC8, 0xA2}},
        {"Set Security, defaults",
         &TMainForm::BtnSetSecurityClick,
         Defaults,
         6,
         {0x02, 0x03, 0x09, 0x32, 0x00, 0x00, 0x00, 0x26, 0x1F}},
        // First box first; 1 then seven 0 is 0x80, seven 0 then 1 is 0x01.
        {"Set Security, 0x01 0x00 0x80",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "00000001",
          "00000000", "10000000"},
         6,
         {0x02, 0x03, 0x09, 0x32, 0x01, 0x00, 0x80, 0xF2, 0xC1}},
        {"Setup Barcode, 18 numbers",
         &TMainForm::BtnSetParamBarCodeClick,
         Defaults,
         6,
         {0x02, 0x03, 0x08, 0x39, 0x01, 0x12, 0xB9, 0xC0}},
        {"Setup Barcode, 6 numbers",
         &TMainForm::BtnSetParamBarCodeClick,
         Defaults,
         0,
         {0x02, 0x03, 0x08, 0x39, 0x01, 0x06, 0x1C, 0x96}},
        {"Setup Barcode, 10 numbers", &TMainForm::BtnSetParamBarCodeClick, Defaults, 2,
         emu::MakeRequest(0x39, {0x01, 0x0A})},
        {"Setup Barcode, no item", &TMainForm::BtnSetParamBarCodeClick, Defaults, -1,
         emu::MakeRequest(0x39, {0x01, 0x04})},
        // A typed text counts as the item it names exactly, else as no item.
        {"Setup Barcode, 8 numbers typed", &TMainForm::BtnSetParamBarCodeClick, Defaults, 6,
         emu::MakeRequest(0x39, {0x01, 0x08}), "8 numbers"},
        {"Setup Barcode, other text typed", &TMainForm::BtnSetParamBarCodeClick, Defaults, 6,
         emu::MakeRequest(0x39, {0x01, 0x04}), "7 numbers"},
        {"Enable Bill Types, defaults",
         &TMainForm::BtnEnableBillClick,
         Defaults,
         6,
         {0x02, 0x03, 0x0C, 0x34, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xB5, 0xC1}},
        {"Enable Bill Types, all ones",
         &TMainForm::BtnEnableBillClick,
         {"11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "00000000",
          "00000000", "00000000"},
         6,
         {0x02, 0x03, 0x0C, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xF7}},
        {"Enable Bill Types, last enable bit only",
         &TMainForm::BtnEnableBillClick,
         {"00000000", "00000000", "00000001", "10000000", "00000000", "00000001", "00000000",
          "00000000", "00000000"},
         6,
         emu::MakeRequest(0x34, {0x00, 0x00, 0x01, 0x80, 0x00, 0x01})},
        // The boxes are not read, so their bad texts do not matter.
        {"Disable Bill Types, bad boxes",
         &TMainForm::BtnDisableBillClick,
         {"", "abc", "0000000", "2", "", "", "x", "", ""},
         6,
         {0x02, 0x03, 0x0C, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x0C}},
        {"Stack", &TMainForm::BtnStackClick, Defaults, 6, {0x02, 0x03, 0x06, 0x35, 0xEC, 0xE4}},
        {"Return", &TMainForm::BtnReturnClick, Defaults, 6, {0x02, 0x03, 0x06, 0x36, 0x77, 0xD6}},
        {"Hold", &TMainForm::BtnHoldClick, Defaults, 6, {0x02, 0x03, 0x06, 0x38, 0x09, 0x3F}},
        {"Extract Barcode Data",
         &TMainForm::BtnReqBarCodeClick,
         Defaults,
         6,
         {0x02, 0x03, 0x06, 0x3A, 0x1B, 0x1C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoxes(c.boxes);
        ChooseBarcode(c.barcodeItem, c.typed);
        // Comes after the inputs are in place, so anything that setting them might log or send is
        // not counted against the handler.
        Reset();
        Press(c.handler);
        // Comparing the full list, not just its first element, also fails on a repeated or
        // additional request.
        EXPECT_EQ(Sent(), std::vector<emu::Bytes>{c.frame});
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

struct ButtonCase {
    const char* name;
    // A pointer to a data member names the button before any form exists. It is applied to the
    // fixture's current form with ->* in the loop.
    QPushButton* Ui::MainFormUi::*button;
    // In sending order. Bus Reset needs two entries: the poll of its search, then the single poll
    // that follows once the port is found.
    std::vector<emu::Bytes> frames;
};

// Clicked, not called: each button runs its own handler, which puts its own frames on the wire.
TEST_F(CommandButtons, EachButtonPutsExactlyItsOwnFramesOnTheWire) {
    using emu::MakeRequest;
    using Ui::MainFormUi;
    // Shared by the Bus Reset and Poll rows.
    const emu::Bytes poll = MakeRequest(cmdPoll);
    // The test sets no input, so the data bytes expected here are the form's start-up values:
    // enable 0xFF three times, escrow and security zero, barcode length 0x12, which is 18.
    // Changing those defaults in the form breaks these rows.
    const std::vector<ButtonCase> cases = {
        {"Bus Reset", &MainFormUi::BtnResetHard, {poll, poll}},
        {"Reset", &MainFormUi::BtnResetSoft, {MakeRequest(cmdReset)}},
        {"Poll", &MainFormUi::BtnPoll, {poll}},
        {"Get Status", &MainFormUi::BtnGetStatus, {MakeRequest(cmdGetStatus)}},
        {"Set Security", &MainFormUi::BtnSetSecurity, {MakeRequest(cmdSetSecurity, {0, 0, 0})}},
        {"Setup Barcode",
         &MainFormUi::BtnSetParamBarCode,
         {MakeRequest(cmdSetBarcodeParameters, {0x01, 0x12})}},
        {"Enable Bill Types",
         &MainFormUi::BtnEnableBill,
         {MakeRequest(cmdEnableBillTypes, {0xFF, 0xFF, 0xFF, 0, 0, 0})}},
        {"Disable Bill Types",
         &MainFormUi::BtnDisableBill,
         {MakeRequest(cmdEnableBillTypes, {0, 0, 0, 0, 0, 0})}},
        {"Stack", &MainFormUi::BtnStack, {MakeRequest(cmdStack)}},
        {"Return", &MainFormUi::BtnReturn, {MakeRequest(cmdReturn)}},
        {"Hold", &MainFormUi::BtnHold, {MakeRequest(cmdHold)}},
        {"Extract Barcode Data", &MainFormUi::BtnReqBarCode, {MakeRequest(cmdExtractBarcodeData)}},
        {"Identification", &MainFormUi::BtnIdentification, {MakeRequest(cmdIdentification)}},
        {"Get Bill Table", &MainFormUi::BtnGetDescription, {MakeRequest(cmdGetBillTable)}},
        {"ACK", &MainFormUi::Button2, {MakeRequest(cmdAck)}},
    };
    // The rows share one port. Bus Reset closes and reopens it, and the rows after it depend on
    // that search having succeeded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        (form->*c.button)->click();
        // The ACK waits for nothing.
        emulator.WaitForFrames(c.frames.size(), emu::milliseconds(1000));
        // Checked after the wait even if that ran out, so a missing frame shows up as a difference
        // between the lists.
        EXPECT_EQ(Sent(), c.frames);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

struct RefusalCase {
    const char* name;
    Handler handler;
    // Same index order as SetBoxes. Enable rows go wrong in the enable or escrow group, Set
    // Security rows in the security group, because those are the boxes the respective handler
    // reads.
    std::array<const char*, 9> boxes;
};

// Accepted is exactly eight characters, each 0 or 1. Several rows have two bad boxes, within one
// group or across both, and still expect one message, so checking must stop at the first refusal.
TEST_F(CommandButtons, BadBitStringShowsOneBoxAndSendsNothing) {
    const std::vector<RefusalCase> cases = {
        {"seven digits",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "00000000",
          "0000000", "00000000"}},
        {"empty",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "", "00000000",
          "00000000"}},
        {"blank",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "00000000",
          "00000000", "0000 000"}},
        {"letter",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "0000000a",
          "00000000", "00000000"}},
        {"digit 2",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "20000000",
          "00000000", "00000000"}},
        {"digit 9",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "00009000",
          "00000000", "00000000"}},
        {"security boxes 1 and 3 bad",
         &TMainForm::BtnSetSecurityClick,
         {"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "x", "00000000",
          "1"}},
        {"enable box 3 bad",
         &TMainForm::BtnEnableBillClick,
         {"11111111", "11111111", "1111-111", "00000000", "00000000", "00000000", "00000000",
          "00000000", "00000000"}},
        {"enable boxes 1 and 3 bad",
         &TMainForm::BtnEnableBillClick,
         {"", "11111111", "3", "00000000", "00000000", "00000000", "00000000", "00000000",
          "00000000"}},
        {"escrow box bad",
         &TMainForm::BtnEnableBillClick,
         {"11111111", "11111111", "11111111", "00000000", "0000000", "00000000", "00000000",
          "00000000", "00000000"}},
        {"bad boxes in both groups",
         &TMainForm::BtnEnableBillClick,
         {"11111111", "1111111", "11111111", "00000000", "0000000", "00000000", "00000000",
          "00000000", "00000000"}},
        // A zero enable group does not hide a bad escrow box.
        {"zero enable bytes, bad escrow box",
         &TMainForm::BtnEnableBillClick,
         {"00000000", "00000000", "00000000", "0a000000", "00000000", "00000000", "00000000",
          "00000000", "00000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoxes(c.boxes);
        Reset();
        Press(c.handler);
        // An assertion rather than an expectation, since the next lines index element 0. Two
        // messages for two bad boxes would fail here.
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, BadBitsText);
        EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Error);
        EXPECT_EQ(dialogs.boxes[0].buttons, std::vector{platform::BoxButton::Yes});
        EXPECT_TRUE(Sent().empty());
        // Not even a separator is logged, because the refusal comes before SendCommand is reached.
        EXPECT_TRUE(Log().empty());
        // The boxes keep what the user typed.
        EXPECT_EQ(form->EditSecurityByte1->text().toStdString(), c.boxes[6]);
        // The left side is a std::string, so the comparison with the const char* goes by
        // characters and not by address.
        EXPECT_EQ(form->EditEnBillByte1->text().toStdString(), c.boxes[0]);
    }
}

// The escrow bytes are 0xFF, 0xAA and 0x01, so it is the zero enable group alone that stops the
// handler. Disable Bill Types differs: it does send its six zero bytes.
TEST_F(CommandButtons, EnableWithZeroEnableBytesDoesNothingAtAll) {
    SetBoxes({"00000000", "00000000", "00000000", "11111111", "10101010", "00000001", "00000000",
              "00000000", "00000000"});
    Press(&TMainForm::BtnEnableBillClick);
    EXPECT_TRUE(emulator.Frames().empty());
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.boxes.empty());

    // Not even the box asking for a search when no port is open.
    CloseHandle(form->PortHandle);
    // A null handle is how the form knows that no port is open, so closing the handle without
    // clearing it would not produce that state.
    form->PortHandle = nullptr;
    Press(&TMainForm::BtnEnableBillClick);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

struct LinesCase {
    const char* name;
    Handler handler;
    // The queued reply is filed under this command, so it must match what the handler sends.
    // Disable Bill Types therefore carries cmdEnableBillTypes.
    std::uint8_t command;
    emu::Bytes reply; // raw reply frame; empty: the emulator's default acknowledgement
    int barcodeItem;  // -1: none chosen
    Lines lines;      // the handler's own lines, last in the log
};

// Replies carry no command byte, so data starts at index 3. The length 0x17 of barcode18 is 23:
// three leading bytes, 18 characters and two CRC bytes.
TEST_F(CommandButtons, GoodReplyGivesTheHandlersLines) {
    // 18 barcode characters, "123456789012345678".
    const emu::Bytes barcode18 = {0x02, 0x03, 0x17, 0x31, 0x32, 0x33, 0x34, 0x35,
                                  0x36, 0x37, 0x38, 0x39, 0x30, 0x31, 0x32, 0x33,
                                  0x34, 0x35, 0x36, 0x37, 0x38, 0xED, 0xD9};
    // Status bytes print highest bit first, with a dot between the halves and two dashes between
    // bytes: 0x80, 0x01, 0xF0 becomes 1000.0000--0000.0001--1111.0000. Barcode rows reuse one
    // 18-character reply, so the chosen item alone decides where the text is cut.
    const std::vector<LinesCase> cases = {
        {"Get Status",
         &TMainForm::BtnGetStatusClick,
         cmdGetStatus,
         {0x02, 0x03, 0x0B, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x0A, 0xAA},
         6,
         {Sep, "*********  Bill types enable  ********", "1111.1111--1111.1111--1111.1111",
          "******  Bill types set security  ******", "0000.0000--0000.0000--0000.0000"}},
        {"Get Status, mixed bits",
         &TMainForm::BtnGetStatusClick,
         cmdGetStatus,
         {0x02, 0x03, 0x0B, 0x80, 0x01, 0xF0, 0x0F, 0x00, 0xA5, 0x05, 0xA6},
         6,
         {Sep, "*********  Bill types enable  ********", "1000.0000--0000.0001--1111.0000",
          "******  Bill types set security  ******", "0000.1111--0000.0000--1010.0101"}},
        {"Set Security",
         &TMainForm::BtnSetSecurityClick,
         cmdSetSecurity,
         {},
         6,
         {Sep, "The Security-command is executed"}},
        {"Setup Barcode",
         &TMainForm::BtnSetParamBarCodeClick,
         cmdSetBarcodeParameters,
         {},
         6,
         {Sep, "The Setup Barcode-command is executed"}},
        {"Enable Bill Types",
         &TMainForm::BtnEnableBillClick,
         cmdEnableBillTypes,
         {},
         6,
         {Sep, "The Enable Bill Types-command is executed"}},
        {"Disable Bill Types",
         &TMainForm::BtnDisableBillClick,
         cmdEnableBillTypes,
         {},
         6,
         {Sep, "The Disable Bill Types-command is executed"}},
        {"Stack", &TMainForm::BtnStackClick, cmdStack, {}, 6, {"The Stack-command is executed"}},
        {"Return",
         &TMainForm::BtnReturnClick,
         cmdReturn,
         {},
         6,
         {"The Return-command is executed"}},
        {"Hold", &TMainForm::BtnHoldClick, cmdHold, {}, 6, {"The Hold-command is executed"}},
        {"Barcode, 18 numbers",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         barcode18,
         6,
         {"BarCode: 123456789012345678;"}},
        {"Barcode, 10 numbers",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         barcode18,
         2,
         {"BarCode: 1234567890;"}},
        {"Barcode, 6 numbers",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         barcode18,
         0,
         {"BarCode: 123456;"}},
        {"Barcode, no item",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         barcode18,
         -1,
         {"BarCode: 1234;"}},
        // Bytes go in unconverted: an 8-bit character shows as Latin-1.
        {"Barcode, 8-bit character",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         emu::MakeFrame({'1', 0xE9, '3', '4', '5', '6'}),
         0,
         {"BarCode: 1\xE9"
          "3456;"}},
        // The log shows a text up to its first zero character.
        {"Barcode, zero byte",
         &TMainForm::BtnReqBarCodeClick,
         cmdExtractBarcodeData,
         emu::MakeFrame({'1', '2', 0x00, '4', '5', '6'}),
         0,
         {"BarCode: 12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultBoxes();
        ChooseBarcode(c.barcodeItem);
        Reset();
        // Nothing is queued for an empty reply, which leaves the emulator to its default
        // acknowledgement with data byte 0x00.
        if (!c.reply.empty())
            emulator.QueueReply(c.command, emu::Reply::Raw(c.reply));
        // With the reply's first byte equal to LastState SendCommand adds no line, so the
        // whole log is the handler's own.
        form->LastState = c.reply.empty() ? 0x00 : c.reply[3];
        Press(c.handler);
        EXPECT_EQ(Log(), c.lines);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// Stack, Return and Hold log a bare line, whereas Set Security, Setup Barcode and the two bill
// type commands put a separator of their own in front.
TEST_F(CommandButtons, PlainReplyLineFollowsDirectlyWithNoSeparator) {
    // The acknowledgement's data byte equals LastState (0), so SendCommand adds nothing.
    for (Handler h :
         {&TMainForm::BtnStackClick, &TMainForm::BtnReturnClick, &TMainForm::BtnHoldClick}) {
        Reset();
        Press(h);
        // Guards the index below and shows that there is one line in total.
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_NE(Log()[0], Separator);
    }
}

// The handlers read a fixed amount, six status bytes or the chosen barcode length, even when the
// reply holds less. The bytes past the data must count as zero.
TEST_F(CommandButtons, ShortReplyShowsZerosBehindItsData) {
    // Two data bytes: the rest of the six would be the CRC and the request's leftovers.
    const emu::Bytes twoBytes = emu::MakeFrame({0xFF, 0x81});
    // In this frame 0 to 2 are the leading bytes, 3 and 4 the data, 5 and 6 the CRC. If byte 5
    // happened to be zero, a CRC byte leaking into the third group would go unnoticed.
    ASSERT_NE(twoBytes[5], 0);
    emulator.QueueReply(cmdGetStatus, emu::Reply::Raw(twoBytes));
    Press(&TMainForm::BtnGetStatusClick);
    // Four lines from the end leave out the separators before them. 0xFF prints as 1111.1111 and
    // 0x81 as 1000.0001.
    EXPECT_EQ(
        Tail(4),
        (Lines{"*********  Bill types enable  ********", "1111.1111--1000.0001--0000.0000",
               "******  Bill types set security  ******", "0000.0000--0000.0000--0000.0000"}));

    // Four characters where eighteen are read: the line ends with them.
    ChooseBarcode(6);
    Reset();
    emulator.QueueReply(cmdExtractBarcodeData, emu::Reply::Frame({'1', '2', '3', '4'}));
    Press(&TMainForm::BtnReqBarCodeClick);
    // The closing semicolon is missing because the log text ends at the first zero character,
    // which here is the fifth position of the barcode.
    EXPECT_EQ(Tail(1), Lines{"BarCode: 1234"});
}

// A length read before sending would be 18. The ten characters would then be followed by zeros,
// and the line would read "BarCode: 1234567890" with no semicolon.
TEST_F(CommandButtons, BarcodeLengthIsTakenOnceTheReplyIsIn) {
    // "6 numbers" is chosen while the reply is awaited.
    ChooseBarcode(6);
    emulator.QueueReply(cmdExtractBarcodeData,
                        emu::Reply::Frame({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'},
                                          emu::milliseconds(200)));
    // Fires at 50 ms, well inside the 200 ms reply delay. It can run only because the wait for the
    // reply handles events.
    QTimer::singleShot(50, form, [this] { ChooseBarcode(0); });
    Press(&TMainForm::BtnReqBarCodeClick);
    EXPECT_EQ(Tail(1), Lines{"BarCode: 123456;"});
}

struct HandlerCase {
    const char* name;
    Handler handler;
    std::uint8_t command;
};

// Handlers that send one request through SendCommand. The order has no influence on the tests, as
// both loops over this list clear the results before each press.
const std::vector<HandlerCase> AllHandlers = {
    {"Get Status", &TMainForm::BtnGetStatusClick, cmdGetStatus},
    {"Set Security", &TMainForm::BtnSetSecurityClick, cmdSetSecurity},
    {"Setup Barcode", &TMainForm::BtnSetParamBarCodeClick, cmdSetBarcodeParameters},
    {"Enable Bill Types", &TMainForm::BtnEnableBillClick, cmdEnableBillTypes},
    {"Disable Bill Types", &TMainForm::BtnDisableBillClick, cmdEnableBillTypes},
    {"Stack", &TMainForm::BtnStackClick, cmdStack},
    {"Return", &TMainForm::BtnReturnClick, cmdReturn},
    {"Hold", &TMainForm::BtnHoldClick, cmdHold},
    {"Extract Barcode Data", &TMainForm::BtnReqBarCodeClick, cmdExtractBarcodeData},
};

struct FailureCase {
    const char* name;
    emu::Reply reply;
    // What SendCommand logs after its separator for this kind of failure.
    std::string text;
};

// Runs each failure against each handler, 27 exchanges in all. The input boxes keep their start-up
// values, which pass the bit-string check and have a non-zero enable group, so every handler gets
// as far as sending.
TEST_F(CommandButtons, FailedExchangeLeavesOnlySendCommandsLines) {
    const std::vector<FailureCase> failures = {
        {"time-out", emu::Reply::None(), "Time-out!"},
        {"CRC", emu::Reply::BadCrc({0x00}), "Error CRC!"},
        {"invalid command", emu::Reply::InvalidCommand(), "Invalid command!"},
    };
    for (const auto& f : failures) {
        for (const auto& h : AllHandlers) {
            SCOPED_TRACE(std::string(f.name) + ", " + h.name);
            Reset();
            emulator.QueueReply(h.command, f.reply);
            Press(h.handler);
            // One frame per press also shows that a failed exchange is not repeated.
            EXPECT_EQ(Sent().size(), 1u);
            // The whole log is compared, so a handler that ignored SendCommand's failure and added
            // its success line would be caught.
            EXPECT_EQ(Log(), (Lines{Sep, f.text}));
            EXPECT_TRUE(dialogs.boxes.empty());
        }
    }
}

TEST_F(CommandButtons, NoPortShowsOnlySendCommandsBox) {
    CloseHandle(form->PortHandle);
    form->PortHandle = nullptr;
    // Enable Bill Types belongs in this list only while its enable bytes are non-zero. With zeros
    // it returns early and shows no box.
    for (const auto& h : AllHandlers) {
        SCOPED_TRACE(h.name);
        Reset();
        Press(h.handler);
        EXPECT_TRUE(Log().empty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, NoPortText);
    }
    // A bad group is refused before the port is looked at.
    SetBoxes({"11111111", "11111111", "11111111", "00000000", "00000000", "00000000", "0",
              "00000000", "00000000"});
    Reset();
    Press(&TMainForm::BtnSetSecurityClick);
    // Still without a port, yet the single message is about the value, which proves the order of
    // the two checks.
    EXPECT_EQ(dialogs.Texts(), Lines{BadBitsText});
    EXPECT_TRUE(emulator.Frames().empty());
}

} // namespace
