/*
 * Presses the window's single-command buttons against an emulated device and checks the exact log
 * lines, the frames sent and the texts the form keeps. A test queues a reply in the emulator,
 * clicks a button and compares the log; the Poll and GetBillTable helpers bundle these steps and
 * clear the log first. Two pieces of form state link one exchange to the next. BillTable is filled
 * by a good bill table reply and read by later bill statuses, and LastState decides whether
 * SendCommand writes a separator of its own.
 */
#include "commands/BillTableDecoding.h"
#include "tests/support/ConsoleFixture.h"

#include <string>
#include <vector>

using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

// Log lines are compared whole, so the count of 34 signs is itself part of what is tested.
const std::string Sep(34, '=');

// The form and the log show an entry differently, so both are kept: text is what stays in
// form->BillTable, while line adds the type number, a semicolon with trailing blanks and, for
// values below one, a second blank before the value.
struct WorkedEntry {
    std::size_t type;
    emu::Bytes bytes;
    std::string text;
    std::string line;
};

// Byte 0 is the value, bytes 1 to 3 the country code and byte 4 the scale. Scale 0x01 appends one
// zero, so 0x05 becomes 50, and 0x03 appends three, so 0x01 becomes 1000. With the high bit set
// the value goes behind the decimal point: 0x05 gives 0.5 with 0x81 and 0.05 with 0x82.
const std::vector<WorkedEntry> Worked{
    {2, {0x05, 'A', 'B', 'C', 0x01}, "50-ABC", "*   2- 50-ABC;   "},
    {11, {0x01, 'A', 'B', 'C', 0x03}, "1000-ABC", "* 11- 1000-ABC;   "},
    {7, {0x64, 'A', 'B', 'C', 0x00}, "100-ABC", "*   7- 100-ABC;   "},
    {12, {0x05, 'A', 'B', 'C', 0x82}, "0.05-ABC", "* 12-  0.05-ABC;   "},
    {5, {0x05, 'A', 'B', 'C', 0x81}, "0.5-ABC", "*   5-  0.5-ABC;   "},
    {3, {0x19, 'A', 'B', 'C', 0x82}, "0.25-ABC", "*   3-  0.25-ABC;   "},
    {4, {0x19, 'A', 'B', 'C', 0x83}, "0.25-ABC", "*   4-  0.25-ABC;   "},
    {14, {0x64, 'A', 'B', 'C', 0x82}, "0.100-ABC", "* 14-  0.100-ABC;   "},
};

// The worked entries at their bill types; every other entry is five zero bytes.
emu::Bytes WorkedBillTable() {
    emu::Bytes data(BillTableDataSize, 0);
    // The copy overwrites in place and does not grow the vector, so a type has to stay below
    // BillTypeCount. Type 2, for example, starts at byte 10, two entries of five bytes in.
    for (const auto& e : Worked)
        std::copy(e.bytes.begin(), e.bytes.end(), data.begin() + e.type * BillTableEntrySize);
    return data;
}

// The line that the log shows for a zero entry: cut before its country code.
std::string ZeroEntryLine(std::size_t type) {
    // Numbers of one digit get two more blanks: type 9 gives "*   9- 0-" and type 10 gives "* 10-
    // 0-".
    return (type < 10 ? "*   " : "* ") + std::to_string(type) + "- 0-";
}

class PollAndTablesTest : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    // Clearing first makes the returned lines those of this poll alone, but form state such as
    // BillTable carries over from earlier calls. The reply must be queued before the click,
    // because the click runs the whole exchange before it returns.
    Lines Poll(emu::Reply reply) {
        ClearLog();
        emulator.QueueReply(cmdPoll, std::move(reply));
        form->BtnPollClick(form);
        return Log();
    }
    // Wraps bare data bytes in a well-formed frame; failing replies go through the overload above.
    Lines Poll(const emu::Bytes& data) { return Poll(emu::Reply::Frame(data)); }

    // A good reply also fills form->BillTable, so some tests call this for that effect and drop
    // the returned lines.
    Lines GetBillTable(emu::Reply reply) {
        ClearLog();
        emulator.QueueReply(cmdGetBillTable, std::move(reply));
        form->BtnGetDescriptionClick(form);
        return Log();
    }
    Lines GetBillTable(const emu::Bytes& data) { return GetBillTable(emu::Reply::Frame(data)); }
};

TEST_F(PollAndTablesTest, IdlingTwiceGivesTheLineTwiceEachAfterASeparator) {
    // This is a standing answer, not a queued one, so both clicks get the same status.
    emulator.SetPollStatus(stIdling);
    form->BtnPollClick(form);
    form->BtnPollClick(form);
    EXPECT_EQ(Log(), (Lines{Sep, "* Idling", Sep, "* Idling"}));
    // A single poll does not record its status here, and the repeated Idling is written again. The
    // polling loop, in contrast, stores the status and logs only changes.
    EXPECT_EQ(form->LastState, 0);
    const emu::Bytes poll{0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};
    EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{poll, poll})); // no ACK
}

TEST_F(PollAndTablesTest, PollRepliesGiveAtMostOneLine) {
    // No bill table has been read yet, so type 12 has no text and its prefix stands alone. Types
    // 30 and 255 lie beyond the table's 24 entries and appear as numbers. Codes without a text,
    // 0x16 as a status, 0x6D as a reject and 0x57 as a failure, leave just the separator.
    const std::vector<std::pair<emu::Bytes, Lines>> cases{
        {{0x81, 0x0C}, {Sep, "* Stacked - "}},
        {{0x1C, 0x60}, {Sep, "* Rejecting because of - Insertion"}},
        {{0x1C, 0x92}, {Sep, "* Rejecting because of - Unknown bill"}},
        {{0x1C, 0x6D}, {Sep}},
        {{0x47, 0x50}, {Sep, "* Stack Motor Failure"}},
        {{0x47, 0x57}, {Sep}},
        {{0x16}, {Sep}},
        {{0x30, 0x00}, {Sep, "* Invalid Command"}},
        {{0x80, 30}, {Sep, "* Escrow - 30"}},
        {{0x82, 0xFF}, {Sep, "* Returned - 255"}},
    };
    for (const auto& [data, lines] : cases)
        EXPECT_EQ(Poll(data), lines) << int(data[0]);
    // The data 0x30 0x00 above passes as an ordinary status and gets a starred line; this reply is
    // caught as a failed exchange and gets the other wording.
    EXPECT_EQ(Poll(emu::Reply::InvalidCommand()), (Lines{Sep, "Invalid command!"}));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Every code of the status, reject and failure tables and its exact line.
TEST_F(PollAndTablesTest, EveryTableCodeGivesItsLineThroughTheSinglePoll) {
    // Has to come before the loop: the escrow, stacked and returned cases expect the texts of
    // types 2, 12 and 14, which are empty until a table is read.
    GetBillTable(WorkedBillTable());
    const std::vector<std::pair<emu::Bytes, std::string>> cases{
        {{0x10}, "* Power Up"},
        {{0x11}, "* Power Up with Bill in Acceptor"},
        {{0x12}, "* Power Up with Bill in Stacker"},
        {{0x13}, "* Initialize"},
        {{0x14}, "* Idling"},
        {{0x15}, "* Accepting"},
        {{0x17}, "* Stacking"},
        {{0x18}, "* Returning"},
        {{0x19}, "* Unit Disabled"},
        {{0x1A}, "* Holding"},
        {{0x1B}, "* Device is busy"},
        {{0x30, 0x00}, "* Invalid Command"},
        {{0x41}, "* Stacker Full"},
        {{0x42}, "* Cash Box out of position"},
        {{0x43}, "* Acceptor Jammed"},
        {{0x44}, "* Stacker Jammed"},
        {{0x45}, "* Cheated"},
        {{0x46}, "* Pause"},
        {{0x80, 2}, "* Escrow - 50-ABC"},
        {{0x81, 12}, "* Stacked - 0.05-ABC"},
        {{0x82, 14}, "* Returned - 0.100-ABC"},
        {{0x1C, 0x60}, "* Rejecting because of - Insertion"},
        {{0x1C, 0x61}, "* Rejecting because of - Magnetic"},
        {{0x1C, 0x62}, "* Rejecting because of - Remained"},
        {{0x1C, 0x63}, "* Rejecting because of - Multiplying"},
        {{0x1C, 0x64}, "* Rejecting because of - Conveying"},
        {{0x1C, 0x65}, "* Rejecting because of - Identification"},
        {{0x1C, 0x66}, "* Rejecting because of - Verification"},
        {{0x1C, 0x67}, "* Rejecting because of - Optic"},
        {{0x1C, 0x68}, "* Rejecting because of - Inhibit"},
        {{0x1C, 0x69}, "* Rejecting because of - Capacity"},
        {{0x1C, 0x6A}, "* Rejecting because of - Operation"},
        {{0x1C, 0x6B}, "* Rejecting because of - Stack"},
        {{0x1C, 0x6C}, "* Rejecting because of - Length"},
        {{0x1C, 0x92}, "* Rejecting because of - Unknown bill"},
        {{0x1C, 0x93}, "* Rejecting because of - Char Length Error"},
        {{0x1C, 0x94}, "* Rejecting because of - Start bit error"},
        {{0x1C, 0x95}, "* Rejecting because of - Stop bit error"},
        {{0x47, 0x50}, "* Stack Motor Failure"},
        {{0x47, 0x51}, "* Transport Motor Speed Failure"},
        {{0x47, 0x52}, "* Transport Motor Failure"},
        {{0x47, 0x53}, "* Aligning Motor Failure"},
        {{0x47, 0x54}, "* Initial Box Status Failure"},
        {{0x47, 0x55}, "* Optic Canal Failure"},
        {{0x47, 0x56}, "* Magnetic Canal Failure"},
        {{0x47, 0x5F}, "* Capacitace Canal Failure"},
    };
    for (const auto& [data, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Poll(data), (Lines{Sep, line}));
    }
}

// A 6-byte reply has no second byte: neither its CRC nor bill type 0 may be named.
TEST_F(PollAndTablesTest, BillStatusWithoutSecondByteShowsThePrefixAlone) {
    // Index 4 of the six-byte frame is the first CRC byte, where a second data byte would stand.
    // If it were zero, taking the CRC for a bill type would look the same as falling back to type
    // 0.
    ASSERT_NE(emu::MakeFrame({stEscrow})[4], 0) << "the CRC would not tell the cases apart";
    // With the table loaded, type 0 has the text "0-", so naming it by mistake would lengthen the
    // line. With empty texts that mistake would stay hidden.
    GetBillTable(WorkedBillTable());
    EXPECT_EQ(Poll(emu::Bytes{stEscrow}), (Lines{Sep, "* Escrow - "}));
    EXPECT_EQ(Poll(emu::Bytes{stStacked}), (Lines{Sep, "* Stacked - "}));
    EXPECT_EQ(Poll(emu::Bytes{stReturned}), (Lines{Sep, "* Returned - "}));
}

TEST_F(PollAndTablesTest, EscrowShowsTheBillTextOnceABillTableIsRead) {
    EXPECT_EQ(Poll({0x80, 0x02}), (Lines{Sep, "* Escrow - "}));
    GetBillTable(WorkedBillTable());
    EXPECT_EQ(Poll({0x80, 0x02}), (Lines{Sep, "* Escrow - 50-ABC"}));
    EXPECT_EQ(Poll({0x81, 0x0C}), (Lines{Sep, "* Stacked - 0.05-ABC"}));
}

TEST_F(PollAndTablesTest, ShowMessagesDumpsTheFramesBeforeTheStatusLine) {
    // The tick adds a dump of each frame, and the single poll still writes its status line after
    // them. The polling loop writes the dumps in place of that line.
    form->CheckBox1->setChecked(true);
    EXPECT_EQ(Poll({0x14}), (Lines{Sep, "-> 02, 03, 06, 33, DA, 81, ", Sep,
                                   "<- 02, 03, 06, 14, 67, D4, ", Sep, "* Idling"}));
}

TEST_F(PollAndTablesTest, WithoutAPortOnlyTheBoxIsShown) {
    // Closed before the field is cleared, since afterwards the form no longer holds the handle to
    // close it by.
    CloseHandle(form->PortHandle);
    form->PortHandle = nullptr;
    form->BtnPollClick(form);
    form->BtnIdentificationClick(form);
    form->BtnGetDescriptionClick(form);
    EXPECT_EQ(dialogs.Texts(), Lines(3, "Execute search and reset of the BV!"));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(form->BillTable, BillTexts{});
}

TEST_F(PollAndTablesTest, BillTableGivesOneLinePerTypeAndItsTexts) {
    const Lines log = GetBillTable(WorkedBillTable());
    EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{{0x02, 0x03, 0x06, 0x41, 0x4F, 0xD1}}));
    // One separator is enough here: the table's data byte 0 is 0x00, the same as LastState, so
    // SendCommand adds none. Type t therefore stands at index 1 + t.
    Lines expected{Sep};
    BillTexts texts;
    for (std::size_t t = 0; t < BillTypeCount; ++t) {
        expected.push_back(ZeroEntryLine(t));
        // The s suffix keeps the three NULs of the empty country code, making the text five
        // characters long. A plain literal would end at the dash and not match the stored text.
        texts[t] = "0-\0\0\0"s;
    }
    for (const auto& e : Worked) {
        expected[1 + e.type] = e.line;
        texts[e.type] = e.text;
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(form->BillTable, texts);
}

TEST_F(PollAndTablesTest, FailedBillTableKeepsTheEarlierTexts) {
    GetBillTable(WorkedBillTable());
    const BillTexts before = form->BillTable;
    EXPECT_EQ(GetBillTable(emu::Reply::BadCrc(WorkedBillTable())), (Lines{Sep, "Error CRC!"}));
    EXPECT_EQ(form->BillTable, before);
    EXPECT_EQ(Poll({0x80, 0x02}), (Lines{Sep, "* Escrow - 50-ABC"}));
}

TEST_F(PollAndTablesTest, SecondGoodBillTableReplacesEveryText) {
    GetBillTable(WorkedBillTable());
    const Lines log = GetBillTable(emu::Bytes(BillTableDataSize, 0));
    // One separator and 24 bill lines. This is an assertion because the loop below indexes the log
    // unchecked.
    ASSERT_EQ(log.size(), 25u);
    for (std::size_t t = 0; t < BillTypeCount; ++t)
        EXPECT_EQ(log[1 + t], ZeroEntryLine(t));
    BillTexts zeros;
    zeros.fill("0-\0\0\0"s);
    EXPECT_EQ(form->BillTable, zeros);
    // Type 2 was 50-ABC in the first table, so a leftover entry would show here.
    EXPECT_EQ(Poll({0x80, 0x02}), (Lines{Sep, "* Escrow - 0-"}));
}

// Behind a short reply every entry reads zero bytes, not the reply's CRC.
TEST_F(PollAndTablesTest, ShortBillTableReplyReadsZerosBehindItsData) {
    // Seven bytes fill type 0 and the first two bytes of type 1, the value 0x64 and the letter X.
    // The rest of type 1 reads as zero, which gives 100-X followed by two NULs.
    const emu::Bytes data{0x05, 'A', 'B', 'C', 0x01, 0x64, 'X'};
    const emu::Bytes reply = emu::MakeFrame(data);
    // The CRC directly follows the data, in the place of type 1's two missing letters. Zero CRC
    // bytes could not be told from the padding, so the test requires both to be non-zero.
    ASSERT_TRUE(reply[reply.size() - 2] != 0 && reply.back() != 0);
    // Data byte 0 differs from LastState, so SendCommand's separator comes first.
    const Lines log = GetBillTable(data);
    ASSERT_EQ(log.size(), 26u);
    EXPECT_EQ(log[2], "*   0- 50-ABC;   ");
    EXPECT_EQ(log[3], "*   1- 100-X");
    EXPECT_EQ(log[4], ZeroEntryLine(2));
    EXPECT_EQ(form->BillTable[1], "100-X\0\0"s);
    EXPECT_EQ(form->BillTable[23], "0-\0\0\0"s);
}

// The part number starts at byte 0, the serial number at 15 and the asset number at 27. The parts
// must fit: a part number over 15 bytes or a serial number over 12 runs into the next field, and
// an asset number that is too long writes past the end of the vector.
emu::Bytes IdentificationReply(const std::string& part, const std::string& serial,
                               const emu::Bytes& asset) {
    emu::Bytes data(IdentificationDataSize, 0);
    std::copy(part.begin(), part.end(), data.begin());
    std::copy(serial.begin(), serial.end(), data.begin() + 15);
    std::copy(asset.begin(), asset.end(), data.begin() + 27);
    return data;
}

TEST_F(PollAndTablesTest, IdentificationWritesItsThreeLines) {
    // The asset bytes are read with the highest first: 0x12, 0x34, 0x56 make 0x123456, which is
    // 1193046. The serial number fills its twelve bytes without padding, and the byte 0xC9 must
    // reach the log unchanged.
    emulator.QueueReply(cmdIdentification,
                        emu::Reply::Frame(IdentificationReply("BV-\xC9T 12", "SN0123456789",
                                                              {0, 0, 0, 0, 0x12, 0x34, 0x56})));
    form->BtnIdentificationClick(form);
    // SendCommand's separator (data byte 0 differs from LastState), then the handler's.
    EXPECT_EQ(Sent(), (std::vector<emu::Bytes>{{0x02, 0x03, 0x06, 0x37, 0xFE, 0xC7}}));
    EXPECT_EQ(Log(), (Lines{Sep, Sep, "* Part Number - BV-\xC9T 12",
                            "* Serial Number - SN0123456789", "* Asset Number - 1193046"}));
}

TEST_F(PollAndTablesTest, ShortIdentificationReplyReadsZerosBehindItsData) {
    // The reply ends inside the part number, so the serial and asset fields lie wholly behind it
    // and come out as empty text and 0.
    const emu::Bytes data{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    const emu::Bytes reply = emu::MakeFrame(data);
    ASSERT_TRUE(reply[reply.size() - 2] != 0 && reply.back() != 0);
    emulator.QueueReply(cmdIdentification, emu::Reply::Frame(data));
    form->BtnIdentificationClick(form);
    EXPECT_EQ(Log(), (Lines{Sep, Sep, "* Part Number - ABCDEFGH", "* Serial Number - ",
                            "* Asset Number - 0"}));
}

} // namespace

TEST_F(PollAndTablesTest, FailedIdentificationOrBillTableWritesNoLineOfItsOwn) {
    const std::pair<const char*, emu::Reply> failures[] = {
        {"time-out", emu::Reply::None()},
        {"invalid command", emu::Reply::InvalidCommand()},
    };
    for (const auto& [name, reply] : failures) {
        SCOPED_TRACE(name);
        // A reply without chunks is the silent one, which ends in the time-out.
        const std::string text = reply.chunks.empty() ? "Time-out!" : "Invalid command!";
        // Needed here because the identification click does not go through a helper that clears
        // the log.
        ClearLog();
        emulator.QueueReply(cmdIdentification, reply);
        form->BtnIdentificationClick(form);
        EXPECT_EQ(Log(), (Lines{Sep, text}));
        EXPECT_EQ(GetBillTable(reply), (Lines{Sep, text}));
    }
}
