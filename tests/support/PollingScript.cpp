/*
 * Runs the window's polling loop against a scripted emulator and turns the frames and log into
 * readable text. RunPolls installs a request handler, presses the start button and lets the
 * handler choose a status for each poll. The handler touches the window only through PostToWindow,
 * since it runs on the emulator's thread. FrameNames and LogShape then reduce a run to short lists
 * that a test can compare.
 */
#include "tests/support/PollingScript.h"

#include "commands/BillTableDecoding.h"
#include "core/HexDump.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <regex>

const emu::Bytes PollFrame = {0x02, 0x03, 0x06, 0x33, 0xDA, 0x81};

namespace {

// A script that never stops is cut off this many polls past its end.
constexpr std::size_t Overrun = 20;

const std::vector<std::pair<emu::Bytes, std::string>>& KnownFrames() {
    static const std::vector<std::pair<emu::Bytes, std::string>> known{
        {PollFrame, "Poll"},
        {{0x02, 0x03, 0x06, 0x00, 0xC2, 0x82}, "Ack"},
        {{0x02, 0x03, 0x06, 0x30, 0x41, 0xB3}, "Reset"},
        {{0x02, 0x03, 0x06, 0x41, 0x4F, 0xD1}, "GetBillTable"},
        {emu::MakeRequest(cmdIdentification), "Identification"},
        // The security and bill-type boxes at their defaults.
        {emu::MakeRequest(cmdSetSecurity, {0x00, 0x00, 0x00}), "SetSecurity"},
        {emu::MakeRequest(cmdEnableBillTypes, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}),
         "EnableBillTypes"},
        {emu::MakeRequest(cmdExtractBarcodeData), "Barcode"},
        {emu::MakeRequest(cmdStack), "Stack"},
        {emu::MakeRequest(cmdReturn), "Return"},
    };
    return known;
}

} // namespace

// The whole frame must match, data and checksum included, so a SetSecurity frame with other data
// than the defaults comes out as hex.
std::string FrameName(const emu::Bytes& frame) {
    for (const auto& [bytes, name] : KnownFrames())
        if (bytes == frame)
            return name;
    return HexDump(frame, frame.size());
}

std::vector<std::string> FrameNames(const std::vector<emu::Bytes>& frames) {
    std::vector<std::string> names;
    for (const auto& f : frames)
        names.push_back(FrameName(f));
    return names;
}

emu::Bytes LoopBillTable() {
    emu::Bytes data(BillTableDataSize, 0);
    const std::vector<std::pair<std::size_t, emu::Bytes>> entries{
        {0, {0x01, 'U', 'S', 'D', 0x00}},
        {2, {0x05, 'A', 'B', 'C', 0x01}},
        {23, {0x64, 'E', 'U', 'R', 0x00}},
    };
    // The bill type is the entry's index: type 2 starts at 2 * BillTableEntrySize. Its bytes 0x05
    // and 0x01 stand for 5 and one decimal zero, which makes "50-ABC".
    for (const auto& [type, bytes] : entries)
        std::copy(bytes.begin(), bytes.end(), data.begin() + type * BillTableEntrySize);
    return data;
}

void PollingFixture::SetUp() {
    StartConsole();
    emulator.SetReply(cmdGetBillTable, emu::Reply::Frame(LoopBillTable()));
}

void PollingFixture::RunPolls(std::vector<PollStep> steps) {
    ASSERT_FALSE(steps.empty());
    // Shared by the handler, which counts on the emulator's thread, and by the check at the end,
    // hence atomic.
    auto polls = std::make_shared<std::atomic<std::size_t>>(0);
    emulator.OnRequest([this, steps, polls](const emu::Bytes& frame) {
        if (frame != PollFrame)
            return;
        const std::size_t n = (*polls)++;
        // Polls past the end repeat the last step's status, but not its actions.
        const PollStep& step = steps[std::min(n, steps.size() - 1)];
        emulator.SetPollStatus(step.status, step.second);
        // With 3 steps, polls 0 to 2 are scripted and the stop is first posted at poll 2. If the
        // loop still runs at poll 23, PollActive is cleared directly so that the test ends with a
        // failed count instead of hanging.
        if (n >= steps.size() + Overrun) {
            PostToWindow(form, [this] { form->PollActive = false; });
            return;
        }
        if (n < steps.size() && step.device)
            step.device(emulator);
        if (n < steps.size() && step.window)
            PostToWindow(form, [this, action = step.window] { action(*form); });
        // Posted after the step's own window action, and Qt keeps that order for one receiver, so
        // the last action runs before the stop.
        if (n + 1 >= steps.size())
            PostToWindow(form, [this] { form->BtnStopPoll->click(); });
    });
    form->BtnStartPoll->click();
    emulator.OnRequest(nullptr);
    EXPECT_EQ(polls->load(), steps.size()) << "polls sent against the script's steps";
}

// "* Part Number - 12" becomes "<identification>" and "*  2- 50-ABC" becomes "<bill>"; a line that
// fits neither pattern is kept whole.
std::vector<std::string> PollingFixture::LogShape() const {
    static const std::regex identification(R"(^\* (Part|Serial|Asset) Number - )");
    static const std::regex bill(R"(^\* +[0-9]+- )");
    std::vector<std::string> shape;
    for (const auto& line : Log()) {
        if (std::regex_search(line, identification))
            shape.push_back("<identification>");
        else if (std::regex_search(line, bill))
            shape.push_back("<bill>");
        else
            shape.push_back(line);
    }
    return shape;
}
