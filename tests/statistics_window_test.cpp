// "Request Statistics" and "View Statistics" against the emulator: the request on the wire,
// the tree that a reply gives, the two buttons' states on every way out, and the tree left
// alone by every refused reply.
#include "statistics/StatFormUnit.h"
#include "tests/emulator/StatisticsData.h"
#include "tests/support/ConsoleFixture.h"
#include "tests/support/StatisticsTemplate.h"

#include "platform/WinComm.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>
#include <vector>

namespace {

using emu::Bytes;
using Lines = std::vector<std::string>;

// Parentheses matter here: with braces the string would hold the two characters with codes 34 and
// 61 instead of 34 equals signs.
const std::string Sep(34, '=');
// The whole frame as it goes on the wire: the third byte is its length of 6, the fourth the
// command 0x60, and the last two the CRC, low byte first.
const Bytes StatisticsRequest{0x02, 0x03, 0x06, 0x60, 0xC4, 0xE1};

// Reads a two-byte counter, low byte first: 0x34 0x12 gives 0x1234, which is 4660. Both bytes must
// lie inside the record, as nothing here checks the position.
unsigned V16(const Bytes& rec, std::size_t at) {
    return rec[at] | rec[at + 1] << 8;
}

// The whole tree for a record, read from its layout: under each child of the 10000 root the
// current sample, then samples 1 to 15 (sample s from entry 15 - s); under the 500 and 50
// roots samples 1 to 20 (sample s from entry 20 - s).
Lines ExpectedTree(const Bytes& rec, const Lines& info, const Lines& captions) {
    // The information lines stand ahead of the three sample roots, so with five of them the 10000
    // root is top-level item 5, the 500 root item 6 and the 50 root item 7.
    Lines lines = info;
    // Two blanks of indent for each level, to match the form in which TreeLines gives the real
    // tree.
    auto add = [&](int depth, const std::string& text) {
        lines.push_back(std::string(2 * depth, ' ') + text);
    };
    // A wide counter takes two bytes and a narrow one a single byte. A wrong width would mix the
    // neighbouring counter into the number.
    auto value = [&](std::size_t at, bool wide) {
        return std::to_string(wide ? V16(rec, at) : rec[at]);
    };
    // Adds the 16 lines of one counter. The field is its offset inside a 179-byte sample, so
    // sample 1 is read at 32 + 179 * 14 = 2538 plus the field and sample 15 at 32 plus the field.
    auto series10000 = [&](int depth, std::size_t field, bool wide) {
        // The current sample lies right behind the 15 stored ones: 32 + 15 * 179 = 2717.
        add(depth, "Current Sample -  " + value(2717 + field, wide));
        for (std::size_t s = 1; s <= 15; ++s)
            add(depth,
                std::to_string(s) + " Sample -  " + value(32 + 179 * (15 - s) + field, wide));
    };
    // Adds the 20 lines of one counter from the 66-byte samples, which start where the current
    // 10000 sample ends: 2717 + 179 = 2896. Sample 1 is the last entry, at 2896 + 66 * 19 = 4150,
    // and sample 20 the first. There is no current sample in this block.
    auto series500 = [&](int depth, std::size_t field, bool wide) {
        for (std::size_t s = 1; s <= 20; ++s)
            add(depth,
                std::to_string(s) + " Sample -  " + value(2896 + 66 * (20 - s) + field, wide));
    };
    const auto& roots = StatisticsTemplate();

    // Root and child captions come from the template, while the branches below rest on the order
    // of its children. Reordering the template without changing the branches would put counters
    // under the wrong captions.
    add(0, roots[0].text);
    for (std::size_t c = 0; c < 20; ++c) {
        add(1, roots[0].children[c]);
        if (c == 0)
            series10000(2, 0, true);
        else if (c <= 4)
            for (std::size_t k = 0; k < captions.size(); ++k) {
                // Children 1 to 4 have one series for each denomination. Each child owns 40 bytes,
                // room for 20 two-byte counters, so the step between children stays 40 however few
                // denominations there are. Child 2 with the second denomination gives 2 + 40 * 1 +
                // 2 * 1 = 44.
                add(2, captions[k]);
                series10000(3, 2 + 40 * (c - 1) + 2 * k, true);
            }
        else if (c <= 6)
            series10000(2, c == 5 ? 162 : 164, true);
        else
            series10000(2, 166 + (c - 7), false);
    }
    // The 13 narrow counters of the loop above end at field 166 + (19 - 7) = 178, the last byte of
    // a 179-byte sample.
    add(0, roots[1].text);
    for (std::size_t c = 0; c < 8; ++c) {
        add(1, roots[1].children[c]);
        if (c <= 1)
            for (std::size_t k = 0; k < captions.size(); ++k) {
                // Child 0 has two-byte counters in fields 0 to 39 and child 1 one-byte counters in
                // fields 40 to 59, each with room for 20 denominations. The six children after
                // them use fields 60 to 65, which fills the 66 bytes.
                add(2, captions[k]);
                series500(3, c == 0 ? 2 * k : 40 + k, c == 0);
            }
        else
            series500(2, 60 + (c - 2), false);
    }
    // This block has one byte for each sample and starts at 2896 + 20 * 66 = 4216. Sample 1 is
    // read at 4235 and sample 20 at 4216.
    add(0, roots[2].text);
    add(1, roots[2].children[0]);
    for (std::size_t s = 1; s <= 20; ++s)
        add(2, std::to_string(s) + " Sample -  " + std::to_string(rec[4216 + 20 - s]));
    return lines;
}

// Two denominations of 10 and 20, the name cut to Dollar, country code RU cut at its zero.
emu::StatisticsContent Dollars() {
    // The explicit length of 3 keeps the zero byte in the country code; built from the literal
    // alone, the string would end before it. In a denomination the first number is the digit and
    // the second the power of ten, so {0x02, 1} is 20. Fields not set here keep the defaults of
    // the content type.
    emu::StatisticsContent content;
    content.countryCode = std::string("RU\0", 3);
    content.denominations = {{0x01, 1}, {0x02, 1}};
    content.currencyName = "Dollar. United States";
    return content;
}

// The five lines that Dollars() must give. Other tests copy the list and replace entries by
// position: 0 is the country code, 1 the number of denominations, 4 the serial number.
const Lines DollarsInfo{
    "Country Code -  RU", "Total number of denominations -  2", "Type of statistics -  5",
    "Date and time of last clearing : 2004/5/28 9:7:3", "Serial number: VX2400118734"};

// Drives the two buttons as an operator would. A click on the request button returns after the
// reply has been handled or the wait has ended, so the tests can look at the log, the buttons and
// the tree directly afterwards. Timers still run during that click, which is how a test looks into
// the wait or ends it.
class Statistics : public ConsoleFixture {
  protected:
    void SetUp() override { StartConsole(); }

    QTreeWidget* Tree() const { return StatisticForm->TreeView1; }
    bool ViewEnabled() const { return form->BtnViewStatistic->isEnabled(); }
    bool RequestEnabled() const { return form->BtnReqStat->isEnabled(); }
    // The texts of the expanded and the selected nodes, depth first.
    Lines Expanded() const { return Marked(&QTreeWidgetItem::isExpanded); }
    Lines Selected() const { return Marked(&QTreeWidgetItem::isSelected); }

    // The reply has to be queued before the click, because the click sends the request and waits
    // for the answer before it returns.
    void Request(emu::Reply reply) {
        emulator.QueueReply(cmdReadStatistic, std::move(reply));
        form->BtnReqStat->click();
    }
    // A good request of the record; then the log and the recorded frames start afresh.
    Lines RequestGood(const emu::StatisticsContent& content, const Lines& info,
                      const Lines& captions) {
        // The same bytes go to the emulator and to ExpectedTree, so the returned lines belong to
        // exactly the record that was sent.
        const Bytes rec = emu::StatisticsRecord(content);
        Request(emu::Reply::Frame(rec));
        EXPECT_TRUE(ViewEnabled());
        // Without these two clearings, a caller that compares the log or the sent frames would
        // also find the entries of this request.
        ClearLog();
        emulator.ClearFrames();
        return ExpectedTree(rec, info, captions);
    }

    // What a modal showing of the statistics window shows, and whether it was modal.
    Lines ShowAndRead(bool& modal) {
        Lines shown;
        // Must be set before the click: the click stays in the window's modal loop, and the timer
        // fires inside that loop. The captured locals are still alive then, because the click has
        // not returned.
        QTimer::singleShot(0, StatisticForm, [&] {
            modal = QApplication::activeModalWidget() == StatisticForm;
            shown = TreeLines(Tree());
            // Ends the modal loop. Without it the click below would not come back and the test
            // would hang.
            StatisticForm->close();
        });
        form->BtnViewStatistic->click();
        return shown;
    }

    // With no port open the request shows the error box and leaves both buttons on.
    void RequestWithoutPort() {
        // Clearing the pointer after closing is what makes the form see that no port is open.
        CloseHandle(form->PortHandle);
        form->PortHandle = nullptr;
        form->BtnReqStat->click();
        // The comparison is with the whole list, so a second box would fail it as well as a
        // different text.
        EXPECT_EQ(dialogs.Texts(), Lines{"Execute search and reset of the BV!"});
        EXPECT_TRUE(RequestEnabled());
        EXPECT_TRUE(ViewEnabled());
        // Holds if the caller has left the log empty, as RequestGood does.
        EXPECT_TRUE(Log().empty());
    }

  private:
    // Takes the property to test as a pointer to a member function, so one walk serves both the
    // expanded and the selected nodes. The iterator also visits children of collapsed nodes. Texts
    // are turned back to Latin-1 bytes, the form the expected lines have.
    Lines Marked(bool (QTreeWidgetItem::*marked)() const) const {
        Lines texts;
        for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
            if (((*it)->*marked)())
                texts.push_back((*it)->text(0).toLatin1().toStdString());
        return texts;
    }
};

TEST_F(Statistics, GoodReplyFillsTheTreeNodeForNode) {
    // The record is kept because both the reply and the expected values below are made from it.
    const Bytes rec = emu::StatisticsRecord(Dollars());
    // While the reply is awaited both buttons are off and the wait runs for 100 s.
    emulator.QueueReply(cmdReadStatistic, emu::Reply::Frame(rec, emu::milliseconds(300)));
    bool offDuringWait = false;
    int waitLimit = 0;
    // Looks at the form 100 ms after the start, well before the reply that is held back for 300
    // ms. The results are stored and tested after the click, when the buttons have changed again.
    QTimer::singleShot(100, form, [&] {
        offDuringWait = !RequestEnabled() && !ViewEnabled();
        waitLimit = form->TimerComPort->interval();
    });
    form->BtnReqStat->click();

    EXPECT_TRUE(offDuringWait);
    // The interval is in milliseconds, and ReadFrame counts its limit in steps of 10 ms, so this
    // is a limit of 10000.
    EXPECT_EQ(waitLimit, 100000);
    EXPECT_EQ(Sent(), std::vector<Bytes>{StatisticsRequest});
    EXPECT_EQ(Log(), (Lines{Sep, "The Read Statistic-command is executed"}));
    EXPECT_TRUE(RequestEnabled());
    EXPECT_TRUE(ViewEnabled());

    const Lines tree = TreeLines(Tree());
    EXPECT_EQ(tree, ExpectedTree(rec, DollarsInfo, {"10 Dollars", "20 Dollars"}));
    // Spot checks of single nodes by their place in the tree.
    ASSERT_GT(tree.size(), 10u);
    // Items 0 to 4 are the information lines. The first child follows its root at 6, its current
    // sample is at 7 and its samples 1 to 15 are at 8 to 22.
    EXPECT_EQ(tree[5], "Samples based on 10000 inserted bills");
    EXPECT_EQ(tree[6], "  Number of inserted bills");
    EXPECT_EQ(tree[7], "    Current Sample -  " + std::to_string(V16(rec, 2717)));
    EXPECT_EQ(tree[8], "    1 Sample -  " + std::to_string(V16(rec, 32 + 14 * 179)));
    EXPECT_EQ(tree[22], "    15 Sample -  " + std::to_string(V16(rec, 32)));
    EXPECT_EQ(tree[23], "  Number of accepted bills");
    EXPECT_EQ(tree[24], "    10 Dollars");
    EXPECT_EQ(tree[25], "      Current Sample -  " + std::to_string(V16(rec, 2717 + 2)));
    // The first denomination's caption is at 24, its current sample at 25 and its samples 1 to 15
    // at 26 to 40, so the second caption comes at 41.
    EXPECT_EQ(tree[41], "    20 Dollars");
    EXPECT_EQ(tree[42], "      Current Sample -  " + std::to_string(V16(rec, 2717 + 4)));
    // Fixed additions: 5 information lines, 16 series of 16 nodes under the 10000 root, 6 of 20
    // under the 500 root and one of 20 under the 50 root, together 5 + 256 + 120 + 20 = 401. Each
    // denomination adds 4 * (1 + 16) + 2 * (1 + 20) = 110.
    EXPECT_EQ(tree.size(), TemplateLines().size() + 401 + 110 * 2);
    // The nodes are only added: none is expanded, selected or made current.
    EXPECT_EQ(Expanded(), Lines{});
    EXPECT_EQ(Selected(), Lines{});
    EXPECT_EQ(Tree()->currentItem(), nullptr);

    // Shown modally as it stands.
    bool modal = false;
    EXPECT_EQ(ShowAndRead(modal), tree);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(StatisticForm->isVisible());
}

// Each series of the two-denomination record, found by its captions, with its nodes written
// out from the record's layout rather than from the rules of ExpectedTree: under the 10000 root
// Current, 1 (entry 14) ... 15 (entry 0); under the 500 and 50 roots 1 (entry 19) ... 20
// (entry 0).
enum class Block { B10000, B500, B50 };

// One row names a series by its captions and says where its counter lies in a sample and how wide
// it is. The position of the sample itself depends on the block and is worked out in the test.
struct SeriesPlace {
    Block block;
    const char* child;
    const char* denomination; // "" for a series right under the child
    std::size_t offset;       // within the sample record
    bool wide;
};

// Offsets are written out as numbers on purpose. With two denominations the per-denomination rows
// use the first two places of each group, so the offsets jump, for example from 4 to 42.
const SeriesPlace EverySeries[] = {
    {Block::B10000, "Number of inserted bills", "", 0, true},
    {Block::B10000, "Number of accepted bills", "10 Dollars", 2, true},
    {Block::B10000, "Number of accepted bills", "20 Dollars", 4, true},
    {Block::B10000, "Number of rejected bills by optical test", "10 Dollars", 42, true},
    {Block::B10000, "Number of rejected bills by optical test", "20 Dollars", 44, true},
    {Block::B10000, "Number of rejected bills by magnetic test", "10 Dollars", 82, true},
    {Block::B10000, "Number of rejected bills by magnetic test", "20 Dollars", 84, true},
    {Block::B10000, "Number of rejected bills by capacitance test", "10 Dollars", 122, true},
    {Block::B10000, "Number of rejected bills by capacitance test", "20 Dollars", 124, true},
    {Block::B10000, "Number of unrecognized bills", "", 162, true},
    {Block::B10000, "Number of rejected bills by length error", "", 164, true},
    {Block::B10000, "Number of Magnetic channel failures", "", 166, false},
    {Block::B10000, "Number of Optical channel failures", "", 167, false},
    {Block::B10000, "Number of Transport mech failures", "", 168, false},
    {Block::B10000, "Number of Stacking mech failures", "", 169, false},
    {Block::B10000, "Number of Aligning mech failures", "", 170, false},
    {Block::B10000, "Number of jams in cassette", "", 171, false},
    {Block::B10000, "Number of jams at entrance sensor", "", 172, false},
    {Block::B10000, "Number of jams at both entrance and aligning sensors", "", 173, false},
    {Block::B10000, "Number of jams at aligning sensor", "", 174, false},
    {Block::B10000, "Number of jams at both aligning and optical sensors", "", 175, false},
    {Block::B10000, "Number of jams at optical sensor", "", 176, false},
    {Block::B10000, "Number of jams at both optical and exit sensors", "", 177, false},
    {Block::B10000, "Number of jams at exit sensor", "", 178, false},
    {Block::B500, "Number of accepted bills", "10 Dollars", 0, true},
    {Block::B500, "Number of accepted bills", "20 Dollars", 2, true},
    {Block::B500, "Number of rejected bills by verification", "10 Dollars", 40, false},
    {Block::B500, "Number of rejected bills by verification", "20 Dollars", 41, false},
    {Block::B500, "Total number of rejected bills by optical test", "", 60, false},
    {Block::B500, "Total number of rejected bills by magnetic test", "", 61, false},
    {Block::B500, "Total number of rejected bills by capacitance test", "", 62, false},
    {Block::B500, "Number of jams at bezel", "", 63, false},
    {Block::B500, "Number of jams at transport path", "", 64, false},
    {Block::B500, "Total number of jams", "", 65, false},
    {Block::B50, "Total number of jams", "", 0, false},
};

// The texts of the children of the node reached by the captions, or nothing when a caption
// is missing on the way.
Lines ChildTexts(const QTreeWidget* tree, const std::vector<std::string>& path) {
    // Compares in Latin-1 bytes, like TreeLines, so captions can be given as plain strings.
    auto text = [](const QTreeWidgetItem* item) { return item->text(0).toLatin1().toStdString(); };
    // A null node stands for the top level of the tree, which has no item of its own. The path
    // must therefore name at least one caption, or the node would still be null when its children
    // are read.
    const QTreeWidgetItem* node = nullptr;
    for (const std::string& caption : path) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        const QTreeWidgetItem* found = nullptr;
        // Stops at the first child with the caption, so of two equal captions the earlier one is
        // followed.
        for (int i = 0; i < count && !found; ++i) {
            const QTreeWidgetItem* item = node ? node->child(i) : tree->topLevelItem(i);
            if (text(item) == caption)
                found = item;
        }
        // The empty list makes the caller's size check fail, which reports a missing caption
        // without a crash.
        if (!found)
            return {};
        node = found;
    }
    Lines texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.push_back(text(node->child(i)));
    return texts;
}

TEST_F(Statistics, EverySeriesStandsUnderItsCaptions) {
    const Bytes rec = emu::StatisticsRecord(Dollars());
    Request(emu::Reply::Frame(rec));
    for (const SeriesPlace& w : EverySeries) {
        SCOPED_TRACE(::testing::Message() << w.child << " " << w.denomination);
        // Reads at the width the row gives, so a wrong width in the tree shows up as a different
        // number.
        auto v = [&](std::size_t at) { return std::to_string(w.wide ? V16(rec, at) : rec[at]); };
        std::vector<std::string> path{
            w.block == Block::B10000 ? "Samples based on 10000 inserted bills"
            : w.block == Block::B500 ? "Samples based on 500 inserted bills"
                                     : "Samples based on 50 inserted bills",
            w.child};
        // An empty denomination means that the samples hang directly under the child, so the path
        // stays two captions long.
        if (*w.denomination != '\0')
            path.push_back(w.denomination);
        const Lines series = ChildTexts(Tree(), path);
        if (w.block == Block::B10000) {
            // The size is asserted, not just expected, because the lines below index up to 15.
            ASSERT_EQ(series.size(), 16u);
            // For the row with offset 44 the current sample is read at 2717 + 44 = 2761 and sample
            // 15 at 32 + 44 = 76.
            EXPECT_EQ(series[0], "Current Sample -  " + v(2717 + w.offset));
            EXPECT_EQ(series[1], "1 Sample -  " + v(32 + 179 * 14 + w.offset));
            EXPECT_EQ(series[2], "2 Sample -  " + v(32 + 179 * 13 + w.offset));
            EXPECT_EQ(series[15], "15 Sample -  " + v(32 + w.offset));
        } else {
            // Sample 1 comes from the last entry of its block: 2896 + 66 * 19 = 4150 for the 500
            // block, 4216 + 19 = 4235 for the 50 block. Checking both ends of the series fixes the
            // direction in which the entries are read.
            const std::size_t first = w.block == Block::B500 ? 2896 + 66 * 19 : 4216 + 19;
            const std::size_t last = w.block == Block::B500 ? 2896 : 4216;
            ASSERT_EQ(series.size(), 20u);
            EXPECT_EQ(series[0], "1 Sample -  " + v(first + w.offset));
            EXPECT_EQ(series[19], "20 Sample -  " + v(last + w.offset));
        }
    }
    // The two denominations in their order, under each child that has them.
    for (const auto& [root, child] :
         {std::pair{"Samples based on 10000 inserted bills", "Number of accepted bills"},
          std::pair{"Samples based on 10000 inserted bills",
                    "Number of rejected bills by capacitance test"},
          std::pair{"Samples based on 500 inserted bills", "Number of accepted bills"},
          std::pair{"Samples based on 500 inserted bills",
                    "Number of rejected bills by verification"}})
        EXPECT_EQ(ChildTexts(Tree(), {root, child}), (Lines{"10 Dollars", "20 Dollars"})) << child;
}

TEST_F(Statistics, NodeCountsForOneTwentyAndNoDenomination) {
    // Twenty is the largest number accepted, as the refusal test shows with 21. With none, the
    // children that have denominations stay without nodes below them.
    for (std::size_t count : {1u, 20u, 0u}) {
        SCOPED_TRACE(count);
        emu::StatisticsContent content;
        content.denominations.clear();
        Lines captions;
        for (std::size_t k = 0; k < count; ++k) {
            // The digit has four bits, so it runs from 1 to 15 and starts again: k = 14 gives 15
            // and k = 15 gives 1. The power of ten cycles through 0, 1 and 2.
            const auto digit = static_cast<std::uint8_t>(1 + k % 15);
            content.denominations.push_back({digit, static_cast<std::uint8_t>(k % 3)});
            std::string zeros(k % 3, '0');
            // The plural belongs to values above one: k = 0 gives "1 Dollar", k = 1 gives "20
            // Dollars" and k = 5 gives "600 Dollars". Since k = 15 gives "1 Dollar" a second time,
            // the tree has to be compared by position and not by caption.
            captions.push_back(std::to_string(digit) + zeros + " Dollar" +
                               (digit > 1 || k % 3 > 0 ? "s" : ""));
        }
        content.counterSeed = static_cast<unsigned>(count) + 7;
        const Bytes rec = emu::StatisticsRecord(content);
        // All three records go into the same window one after another, so the comparison also
        // fails if nodes of the previous record remain.
        Request(emu::Reply::Frame(rec));
        Lines info = DollarsInfo;
        info[0] = "Country Code -  USA";
        info[1] = "Total number of denominations -  " + std::to_string(count);
        const Lines tree = TreeLines(Tree());
        // The additions to the template are 511 nodes for one denomination, 2601 for twenty and
        // 401 for none.
        EXPECT_EQ(tree.size(), TemplateLines().size() + 401 + 110 * count);
        EXPECT_EQ(tree, ExpectedTree(rec, info, captions));
    }
}

// The record's texts are 8-bit: each byte shows as the Latin-1 character of its code, the last
// one of the cut currency name included.
TEST_F(Statistics, EightBitTextsShowAsTheirLatin1Characters) {
    emu::StatisticsContent content = Dollars();
    content.countryCode = "\xC4\xD6\xFC";
    content.serialNumber = "\xE9\xFF\xA7SN-\xC4\xD6\xFC-42";
    // The name is cut before the full stop and blank, which leaves an 8-bit letter as its last
    // byte. That byte must survive the trimming of the end and stand before the plural s.
    content.currencyName = "Kr\xF3n\xE4\xFC. \xCDsland";
    const Bytes rec = emu::StatisticsRecord(content);
    Request(emu::Reply::Frame(rec));

    // Follows child positions from a top-level item and returns UTF-16, so the characters
    // themselves are compared. The byte comparison at the end of the test goes through a
    // conversion back to Latin-1.
    auto text = [&](int root, std::initializer_list<int> path) {
        const QTreeWidgetItem* item = Tree()->topLevelItem(root);
        for (int i : path)
            item = item->child(i);
        return item->text(0).toStdU16String();
    };
    EXPECT_EQ(text(0, {}), u"Country Code -  \u00C4\u00D6\u00FC");
    EXPECT_EQ(text(4, {}), u"Serial number: \u00E9\u00FF\u00A7SN-\u00C4\u00D6\u00FC-42");
    // Item 5 is the 10000 root, its child 1 the accepted bills, and child 0 of that the first
    // denomination.
    EXPECT_EQ(text(5, {1, 0}), u"10 Kr\u00F3n\u00E4\u00FCs");
    EXPECT_EQ(text(6, {1, 1}), u"20 Kr\u00F3n\u00E4\u00FCs");
    Lines info = DollarsInfo;
    info[0] = "Country Code -  \xC4\xD6\xFC";
    info[4] = "Serial number: " + content.serialNumber;
    EXPECT_EQ(TreeLines(Tree()),
              ExpectedTree(rec, info, {"10 Kr\xF3n\xE4\xFCs", "20 Kr\xF3n\xE4\xFCs"}));
}

// The reply is moved out when its case runs, so the cases cannot be const and each can be used
// once.
struct Refusal {
    const char* name;
    emu::Reply reply;
    Lines log;
};

// Every reply that fails or is not one whole record of 20 denominations at most: the text,
// "Request Statistics" on, "View Statistics" off, the earlier record left in the tree, and
// no further frame on the line.
TEST_F(Statistics, RefusedRepliesLeaveTheTreeAndViewOff) {
    const Lines earlier = RequestGood(Dollars(), DollarsInfo, {"10 Dollars", "20 Dollars"});
    Bytes longer = emu::StatisticsRecord(Dollars());
    // One byte too many, sent in a frame with a good CRC, so the length of the record is the
    // reason for the refusal.
    longer.push_back(0);
    Bytes tooMany = emu::StatisticsRecord(Dollars());
    // Byte 3 of the record, right after the three-byte country code, holds the number of
    // denominations.
    tooMany[3] = 21;
    const std::string bad = "Statistic data is not correct!";
    // The four data bytes of the bad statistics case make a 9-byte frame with 0x31 in byte 4,
    // which ReadFrame reports as bad statistics. The invalid-command reply is not a read failure
    // for command 0x60: ReadFrame returns its length, and it is refused because it is no whole
    // record.
    Refusal cases[] = {
        {"time-out", emu::Reply::None(), {Sep, "Time-out!"}},
        {"crc error", emu::Reply::BadCrc(emu::StatisticsRecord(Dollars())), {Sep, "Error CRC!"}},
        {"bad statistics", emu::Reply::Frame({0x00, 0x31, 0x00, 0x00}), {Sep, bad}},
        {"invalid-command reply", emu::Reply::InvalidCommand(), {Sep, bad}},
        {"longer frame", emu::Reply::Frame(longer), {Sep, bad}},
        {"21 denominations", emu::Reply::Frame(tooMany), {Sep, bad}},
    };
    for (Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be read before the reply is moved away below.
        const bool silent = c.reply.chunks.empty();
        // The case before has left the button off. Switching it on by hand shows that this request
        // is what turns it off.
        form->BtnViewStatistic->setEnabled(true);
        // The 100 s limit runs out at once.
        if (silent)
            QTimer::singleShot(200, form, [&] { form->TimerComPortTimer(form->TimerComPort); });
        Request(std::move(c.reply));
        EXPECT_EQ(Log(), c.log);
        EXPECT_TRUE(RequestEnabled());
        EXPECT_FALSE(ViewEnabled());
        EXPECT_EQ(TreeLines(Tree()), earlier);
        // Gives the emulator up to two seconds to record the request. The result is not tested
        // here because the next comparison fails anyway if the frame is missing.
        emulator.WaitForFrames(1, emu::milliseconds(2000));
        // Exactly one frame: none of these refusals is followed by code 0x62, unlike a record of
        // the wrong type.
        EXPECT_EQ(Sent(), std::vector<Bytes>{StatisticsRequest});
        ClearLog();
        emulator.ClearFrames();
    }
}

TEST_F(Statistics, WrongTypeSendsTheRefusalCodeAndLeavesViewOff) {
    const Lines earlier = RequestGood(Dollars(), DollarsInfo, {"10 Dollars", "20 Dollars"});
    emu::StatisticsContent type4 = Dollars();
    type4.type = 4;
    // Frame, CRC and length are good here, so the type of 4 in place of 5 is what causes the
    // refusal.
    Request(emu::Reply::Frame(emu::StatisticsRecord(type4)));

    EXPECT_EQ(Sent(), (std::vector<Bytes>{StatisticsRequest, emu::MakeRequest(0x62)}));
    // The interval is that of the last wait, the one for the answer to 0x62, and no longer the
    // 100000 ms of the statistics request.
    EXPECT_EQ(form->TimerComPort->interval(), 300);
    // The answer to the refusal code is not looked at: the emulator calls it invalid.
    EXPECT_EQ(Log(), (Lines{Sep, Sep, "Invalid command!", "Statistic data is not correct!"}));
    EXPECT_TRUE(RequestEnabled());
    EXPECT_FALSE(ViewEnabled());
    EXPECT_EQ(TreeLines(Tree()), earlier);
}

TEST_F(Statistics, NoPortLeavesBothButtonsOnAndTheTemplateShown) {
    RequestWithoutPort();
    bool modal = false;
    // No record has been accepted in this test, so the window shows the bare template.
    EXPECT_EQ(ShowAndRead(modal), TemplateLines());
    EXPECT_TRUE(modal);
}

TEST_F(Statistics, NoPortLeavesAFilledTreeAsItWas) {
    const Lines earlier = RequestGood(Dollars(), DollarsInfo, {"10 Dollars", "20 Dollars"});
    RequestWithoutPort();
    EXPECT_EQ(TreeLines(Tree()), earlier);
}

TEST_F(Statistics, SecondGoodRequestShowsOnlyTheNewRecord) {
    RequestGood(Dollars(), DollarsInfo, {"10 Dollars", "20 Dollars"});
    // What the operator opened and picked in the window stays as it was.
    QTreeWidgetItem* root500 = Tree()->topLevelItem(6);
    // Kept as a pointer so that the end of the test can tell whether this very node is still in
    // the tree, not merely one with the same caption.
    QTreeWidgetItem* accepted500 = root500->child(0);
    root500->setExpanded(true);
    accepted500->setExpanded(true);
    // Making a node current also selects it, which the check of the selected nodes relies on.
    Tree()->setCurrentItem(accepted500);
    const Lines opened{"Samples based on 500 inserted bills", "Number of accepted bills"};
    ASSERT_EQ(Expanded(), opened);
    ASSERT_EQ(Selected(), Lines{"Number of accepted bills"});
    emu::StatisticsContent second;
    second.countryCode = "EUR";
    second.type = 5;
    second.serialNumber = "SN0000000001";
    // 0x45 is digit 5 with bit 6, the new flag, set. With a power of ten of 0 the caption becomes
    // "5new Euros".
    second.denominations = {{0x45, 0}};
    second.currencyName = "Euro";
    second.counterSeed = 99;
    const Lines expected = RequestGood(
        second,
        {"Country Code -  EUR", "Total number of denominations -  1", "Type of statistics -  5",
         "Date and time of last clearing : 2004/5/28 9:7:3", "Serial number: SN0000000001"},
        {"5new Euros"});
    EXPECT_EQ(TreeLines(Tree()), expected);
    EXPECT_EQ(Expanded(), opened);
    EXPECT_EQ(Selected(), Lines{"Number of accepted bills"});
    // Compares the node itself: a tree that was cleared and built again would have other nodes and
    // would lose the operator's place.
    EXPECT_EQ(Tree()->currentItem(), accepted500);
}

// "Request Statistics" waits its turn with the other port users; "View Statistics" does not.
TEST_F(Statistics, OnlyTheRequestIsHeldBackWhileThePortIsBusy) {
    form->DeviceBusy = true;
    form->BtnReqStat->click();
    // Waits the full 300 ms for a frame that must not come, so the check covers more than the
    // moment of the click.
    EXPECT_FALSE(emulator.WaitForFrames(1, emu::milliseconds(300)));
    EXPECT_TRUE(RequestEnabled());

    // A disabled button ignores click(), and the window would then not open, so the test does not
    // depend on the state the button happens to be in.
    form->BtnViewStatistic->setEnabled(true);
    bool modal = false;
    EXPECT_EQ(ShowAndRead(modal), TemplateLines());
    EXPECT_TRUE(modal);
    form->DeviceBusy = false;
}

} // namespace
