// The window definitions as the console's code relies on them: object names, kinds, parents,
// bounds, texts and initial states, and that the fonts leave the texts readable.
#include "core/About.h"
#include "platform/FormFont.h"
#include "statistics/StatFormUnit.h"
#include "tests/support/StatisticsTemplate.h"
#include "ui_MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One expected control. EveryControlAsDefined looks it up by name and compares each other member
// with the live widget, and the rows' order matters as much as their content, because sibling rows
// must appear in creation order.
struct Control {
    // Object name, unique in the whole window: the lookup searches all levels, so two controls
    // with one name could not be told apart.
    const char* name;
    // Exact class name from the meta object. A subclass standing in for the listed class would
    // fail, even though the lookup as a plain QWidget would find it.
    const char* kind;
    const char* parent;
    // Left, top, width and height relative to the parent, not to the window. EditEscBillByte1 at
    // 8, 20 inside GroupBox1, which itself lies at 448, 104, is therefore at 456, 124 of
    // MainPanel.
    QRect bounds;
    // Button, label and check box caption, group title, edit text, or combo items joined by '|'.
    const char* text;
    // Left at its default except for BtnViewStatistic, the one control that starts disabled.
    bool enabled = true;
};

// Object name of the window itself. It serves as a parent name in the table, but the second pass
// of EveryControlAsDefined must treat it apart, since a search among the window's children does
// not return the window.
constexpr const char* kWin = "MainFormUi";
constexpr const char* kPanel = "MainPanel";

// In the order of the definition, which is also the creation and tab order.
const Control kControls[] = {
    {"SpBtnAbout", "QToolButton", kWin, {48, 0, 41, 38}, ""},
    {"SpBtnHelp", "QToolButton", kWin, {8, 0, 41, 38}, ""},
    {"MainPanel", "QFrame", kWin, {0, 40, 665, 457}, ""},
    {"Bevel5", "QFrame", kPanel, {440, 8, 217, 185}, ""},
    {"Bevel8", "QFrame", kPanel, {440, 200, 217, 97}, ""},
    {"Bevel9", "QFrame", kPanel, {288, 8, 145, 329}, ""},
    {"Bevel1", "QFrame", kPanel, {8, 352, 186, 73}, ""},
    {"Bevel3", "QFrame", kPanel, {440, 304, 217, 48}, ""},
    {"Bevel4", "QFrame", kPanel, {440, 358, 217, 39}, ""},
    {"Bevel2", "QFrame", kPanel, {440, 403, 217, 46}, ""},
    {"Bevel6", "QFrame", kPanel, {288, 338, 146, 46}, ""},
    {"Label1", "QLabel", kPanel, {528, 368, 118, 13}, "Baud Rate COM-port"},
    {"BtnResetSoft", "QPushButton", kPanel, {296, 48, 129, 25}, "Reset"},
    {"BtnResetHard", "QPushButton", kPanel, {296, 16, 129, 25}, "Bus Reset"},
    {"MemoMessage", "QPlainTextEdit", kPanel, {8, 8, 273, 337}, ""},
    {"ProgBarMain", "QProgressBar", kPanel, {8, 432, 273, 16}, ""},
    {"BtnEnableBill", "QPushButton", kPanel, {496, 16, 105, 25}, "Enable Bill Types"},
    {"BtnDisableBill", "QPushButton", kPanel, {496, 160, 105, 25}, "Disable Bill Types"},
    {"BtnSetSecurity", "QPushButton", kPanel, {496, 208, 105, 25}, "Set Security"},
    {"BtnGetStatus", "QPushButton", kPanel, {296, 80, 129, 25}, "Get Status"},
    {"BtnStartPoll", "QPushButton", kPanel, {16, 392, 81, 25}, "Start Poll"},
    {"BtnStopPoll", "QPushButton", kPanel, {104, 392, 81, 25}, "Stop Poll"},
    {"BtnStack", "QPushButton", kPanel, {296, 176, 129, 25}, "Stack"},
    {"BtnReturn", "QPushButton", kPanel, {296, 208, 129, 25}, "Return"},
    {"BtnIdentification", "QPushButton", kPanel, {296, 112, 129, 25}, "Identification"},
    {"BtnHold", "QPushButton", kPanel, {296, 240, 129, 25}, "Hold"},
    {"BtnGetDescription", "QPushButton", kPanel, {296, 144, 129, 25}, "Get Bill Table"},
    {"BtnDownload", "QPushButton", kPanel, {448, 410, 97, 33}, "Download"},
    {"GroupBox1", "QGroupBox", kPanel, {448, 104, 201, 49}, "Bill Types With Escrow"},
    {"EditEscBillByte1", "QLineEdit", "GroupBox1", {8, 20, 57, 21}, "00000000"},
    {"EditEscBillByte2", "QLineEdit", "GroupBox1", {72, 20, 57, 21}, "00000000"},
    {"EditEscBillByte3", "QLineEdit", "GroupBox1", {136, 20, 57, 21}, "00000000"},
    {"GroupBox2", "QGroupBox", kPanel, {448, 48, 201, 49}, "Bill Types"},
    {"EditEnBillByte1", "QLineEdit", "GroupBox2", {8, 20, 57, 21}, "11111111"},
    {"EditEnBillByte2", "QLineEdit", "GroupBox2", {72, 20, 57, 21}, "11111111"},
    {"EditEnBillByte3", "QLineEdit", "GroupBox2", {136, 20, 57, 21}, "11111111"},
    {"GroupBox3", "QGroupBox", kPanel, {448, 240, 201, 49}, "Bill Types"},
    {"EditSecurityByte1", "QLineEdit", "GroupBox3", {8, 20, 57, 21}, "00000000"},
    {"EditSecurityByte2", "QLineEdit", "GroupBox3", {72, 20, 57, 21}, "00000000"},
    {"EditSecurityByte3", "QLineEdit", "GroupBox3", {136, 20, 57, 21}, "00000000"},
    {"BtnPoll", "QPushButton", kPanel, {200, 352, 81, 45}, "Poll"},
    {"CmbBoxPoll", "QComboBox", kPanel, {64, 360, 73, 21}, "Return|Stack"},
    {"CmbBoxRate", "QComboBox", kPanel, {448, 366, 73, 21}, "9600|19200"},
    {"BtnReqStat", "QPushButton", kPanel, {447, 310, 105, 34}, "Request Statistics"},
    {"BtnReqBarCode", "QPushButton", kPanel, {296, 271, 129, 26}, "Extract Barcode Data"},
    {"BtnViewStatistic", "QPushButton", kPanel, {558, 310, 90, 34}, "View Statistics", false},
    {"CmbBoxLenghtBarCode",
     "QComboBox",
     kPanel,
     {312, 352, 97, 21},
     "6 numbers|8 numbers|10 numbers|12 numbers|14 numbers|16 numbers|18 numbers"},
    {"BtnSetParamBarCode", "QPushButton", kPanel, {296, 306, 129, 25}, "Setup Barcode"},
    {"Button1", "QPushButton", kPanel, {560, 408, 89, 33}, "CRC32"},
    {"Button2", "QPushButton", kPanel, {202, 403, 78, 27}, "ACK"},
    {"BtnExit", "QPushButton", kWin, {552, 8, 105, 25}, "Exit"},
    {"CheckBox1", "QCheckBox", kWin, {143, 20, 111, 13}, "Show Messages"},
};

// Gives any control's text in the form the table uses. The first cast takes push buttons, tool
// buttons and check boxes alike, as all derive from QAbstractButton. A kind with no branch, such
// as a frame or the progress bar, gives a null string, which compares equal to the "" of its row.
QString Text(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->toPlainText();
    // The items are read, not the current text: no item is selected at this stage, so the current
    // text would be empty. CmbBoxPoll gives "Return|Stack".
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items.join('|');
    }
    return {};
}

// Names of the direct child widgets in the order Qt keeps them, which is creation order as long as
// none is raised or lowered. Grandchildren are left out, so the edit fields show up under their
// group box and not under MainPanel; children that are not widgets are skipped.
QStringList ChildWidgetNames(const QObject* container) {
    QStringList names;
    for (const QObject* child : container->children())
        if (child->isWidgetType())
            names << child->objectName();
    return names;
}

// Builds a fresh window for each test, so a text set in the message log by one test cannot reach
// another. No create handler runs here: the tests see the definition plus the pixel fonts.
class MainFormTest : public ::testing::Test {
  protected:
    // The controls must exist before the font step, which is given the finished window to work on.
    void SetUp() override {
        ui.setupUi(&window);
        platform::ApplyFontPixelHeight(window);
    }

    // Reports a missing control under its name and returns null. It uses EXPECT because ASSERT
    // returns without a value and so cannot stand in a function that returns a pointer.
    template <class T> T* Find(const char* name) {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Owns every control; ui only holds plain pointers to them. Being declared first, it is
    // destroyed last, after those pointers are gone.
    QWidget window;
    Ui::MainFormUi ui;
};

// Checks in both directions. The first loop goes from the table to the window and finds missing or
// changed controls; the second goes from each container back to the table and finds surplus or
// reordered ones.
TEST_F(MainFormTest, EveryControlAsDefined) {
    QMap<QString, QStringList> expectedChildren;
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        // Noted before the lookup, so that the second pass still expects a control that was not
        // found.
        expectedChildren[c.parent] << c.name;
        QWidget* w = Find<QWidget>(c.name);
        if (w == nullptr)
            continue;
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        // Fatal, because the next line dereferences the parent.
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
        EXPECT_EQ(w->geometry(), c.bounds);
        EXPECT_EQ(Text(w), c.text);
        // isEnabled gives the effective state, so a disabled MainPanel or group box would show
        // here as a failure of every control inside it.
        EXPECT_EQ(w->isEnabled(), c.enabled);
    }
    // Nothing more in any container, and the definition order (bevels behind the rest).
    for (auto it = expectedChildren.cbegin(); it != expectedChildren.cend(); ++it) {
        const QObject* container =
            it.key() == kWin ? &window : window.findChild<QObject*>(it.key());
        ASSERT_NE(container, nullptr) << it.key().toStdString();
        // One list comparison covers missing, extra and misplaced children. GroupBox1, for
        // example, must hold exactly EditEscBillByte1, 2 and 3, in that order.
        EXPECT_EQ(ChildWidgetNames(container), it.value()) << it.key().toStdString();
    }
}

TEST_F(MainFormTest, WindowAndControlStates) {
    EXPECT_EQ(window.windowTitle(), "VALIX Controller for Bill Validator");
    // Minimum and maximum equal to the size make the window fixed. The height fits the table:
    // MainPanel starts at 40 and is 457 high, which ends at 497.
    EXPECT_EQ(window.size(), QSize(665, 497));
    EXPECT_EQ(window.minimumSize(), QSize(665, 497));
    EXPECT_EQ(window.maximumSize(), QSize(665, 497));
    EXPECT_FALSE(window.windowIcon().isNull());
    // Dynamic properties, reached by name only. A misspelt or absent one gives an empty string or
    // 0 and fails the comparison without a compile error.
    EXPECT_EQ(window.property("helpFile").toString(), "VALIX.HLP");
    EXPECT_EQ(window.property("helpContext").toInt(), 1);

    for (QToolButton* b : {ui.SpBtnAbout, ui.SpBtnHelp}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // An icon is not scaled up beyond its picture, so getting the full 32 x 32 shows that the
        // picture is at least that large.
        EXPECT_EQ(b->icon().pixmap(32, 32).size(), QSize(32, 32));
        EXPECT_EQ(b->iconSize(), QSize(32, 32));
        EXPECT_TRUE(b->autoRaise());
        // Clicking one of these buttons leaves the keyboard focus where it was.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // Guards against both buttons carrying the same picture. The comparison goes through QImage,
    // which compares pixels.
    EXPECT_NE(ui.SpBtnAbout->icon().pixmap(32).toImage(),
              ui.SpBtnHelp->icon().pixmap(32).toImage());

    EXPECT_EQ(ui.MainPanel->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(ui.MainPanel->frameShadow(), QFrame::Raised);
    for (QFrame* f :
         {ui.Bevel1, ui.Bevel2, ui.Bevel3, ui.Bevel4, ui.Bevel5, ui.Bevel6, ui.Bevel8, ui.Bevel9}) {
        EXPECT_EQ(f->frameShape(), QFrame::Box) << f->objectName().toStdString();
        EXPECT_EQ(f->frameShadow(), QFrame::Sunken) << f->objectName().toStdString();
    }

    EXPECT_TRUE(ui.MemoMessage->isReadOnly());
    // Wrapping at the widget's width goes together with the missing horizontal bar: a long line
    // could not be reached otherwise. The vertical bar that is always shown keeps the text width
    // constant, which the separator check in FontsFitTheTexts depends on.
    EXPECT_EQ(ui.MemoMessage->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(ui.MemoMessage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(ui.MemoMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    EXPECT_EQ(ui.ProgBarMain->minimum(), 0);
    EXPECT_EQ(ui.ProgBarMain->maximum(), 100);
    EXPECT_EQ(ui.ProgBarMain->value(), 0);
    EXPECT_FALSE(ui.ProgBarMain->isTextVisible());

    // The create handler selects the first items; until then the edit fields are empty.
    for (QComboBox* c : {ui.CmbBoxPoll, ui.CmbBoxRate, ui.CmbBoxLenghtBarCode}) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->isEditable());
        // Qt selects the first item by itself when items are added to an empty box, so the
        // definition has to set -1 explicitly.
        EXPECT_EQ(c->currentIndex(), -1);
        EXPECT_EQ(c->currentText(), "");
        // Pressing Enter in the editable field must not add the typed text to the list.
        EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert);
    }

    for (const Control& c : kControls) {
        // The QString on the left makes this a comparison of characters; two plain char pointers
        // would be compared by address.
        if (QStringLiteral("QLineEdit") == c.kind) {
            // The initial texts, such as "11111111", fill the limit of 8 exactly.
            EXPECT_EQ(Find<QLineEdit>(c.name)->maxLength(), 8) << c.name;
        }
    }

    EXPECT_FALSE(ui.CheckBox1->isChecked());
}

// The message log takes the result separator on one line; the captions are not clipped.
TEST_F(MainFormTest, FontsFitTheTexts) {
    // The window must be shown and its events handled first, so that styles, fonts and the
    // viewport's size are final before anything is measured.
    window.show();
    QApplication::processEvents();
    QPlainTextEdit* memo = ui.MemoMessage;

    // QFontInfo tells the font really in use, not the one asked for. If the family is not
    // installed, the substitute's name appears here, and the width checks below would be measuring
    // the wrong font.
    QFontInfo memoFont(memo->font());
    EXPECT_EQ(memoFont.family(), "Liberation Sans Narrow");
    EXPECT_TRUE(memoFont.bold());
    EXPECT_EQ(memoFont.pixelSize(), 12);
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(Qt::black));

    const QString separator(34, '=');
    // The document keeps its margin on both sides, so the room for text is the viewport's width
    // less twice the margin.
    const int lineWidth =
        memo->viewport()->width() - 2 * static_cast<int>(memo->document()->documentMargin());
    EXPECT_LE(QFontMetrics(memo->font()).horizontalAdvance(separator), lineWidth);
    // Sets the text and counts the lines it wraps to. The text has no line break, so it is a
    // single block, and the lines of that block's layout are those on the screen.
    auto shownLines = [memo](const QString& text) {
        memo->setPlainText(text);
        QApplication::processEvents();
        return memo->document()->firstBlock().layout()->lineCount();
    };
    EXPECT_EQ(shownLines(separator), 1);
    // Counter-check: two separators joined by a blank have to wrap. It shows that wrapping is
    // active and that the count of 1 above is no constant.
    EXPECT_EQ(shownLines(separator + ' ' + separator), 2);

    // Button-face background, not the white of an edit field.
    memo->clear();
    // With the log empty, the centre pixel is pure background and no letter can fall on it.
    QImage shot = memo->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), window.palette().color(QPalette::Window));

    QFontInfo labelFont(ui.Label1->font());
    EXPECT_TRUE(labelFont.bold());
    EXPECT_EQ(labelFont.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(window.font()).pixelSize(), 11);
    // Set in pixels, so that no resolution setting makes the captions outgrow the controls.
    EXPECT_EQ(window.font().pixelSize(), 11);
    // A font sized in points would give -1 here, so this also shows that the pixel size reaches
    // the buttons and not just the window.
    EXPECT_EQ(ui.BtnResetHard->font().pixelSize(), 11);

    for (const Control& c : kControls) {
        auto* w = Find<QWidget>(c.name);
        // A button's frame and margins take a few pixels of each side.
        int room = qobject_cast<QPushButton*>(w) ? w->width() - 8 : w->width();
        // Just push buttons and labels are measured. BtnStopPoll, 81 wide, leaves 73 pixels for
        // its caption, while Label1 may use its full 118.
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QLabel*>(w)) {
            EXPECT_LE(w->fontMetrics().horizontalAdvance(c.text), room) << c.name;
        }
    }
}

// Expected look of one label in the about box; the colour is compared with the palette's
// WindowText role.
struct AboutLabel {
    const char* name;
    QRect bounds;
    QColor colour;
    int pixelSize;
    bool italic;
};

TEST(AboutBoxTest, Definition) {
    TDlgAbout dialog;
    // Applies style, font and palette without showing the dialog; otherwise this happens at the
    // first show.
    dialog.ensurePolished();
    EXPECT_EQ(dialog.objectName(), "DlgAboutUi");
    EXPECT_EQ(dialog.windowTitle(), "About");
    EXPECT_EQ(dialog.minimumSize(), QSize(313, 176));
    EXPECT_EQ(dialog.maximumSize(), QSize(313, 176));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Masking with both hints together gives zero only if none of their bits is set.
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // With no button inside, the dialog is left through its close box, which ShownTwiceAlike
    // exercises.
    EXPECT_TRUE(dialog.findChildren<QAbstractButton*>().isEmpty());

    EXPECT_EQ(dialog.Bevel1->geometry(), QRect(8, 8, 297, 161));
    EXPECT_EQ(dialog.Bevel1->frameShape(), QFrame::Box);
    EXPECT_EQ(dialog.Image1->geometry(), QRect(40, 40, 33, 33));
    EXPECT_EQ(dialog.Image1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(dialog.Label1->text(), "VALIX Controller");
    EXPECT_EQ(dialog.Label2->text(), "Version 2.19");

    const AboutLabel labels[] = {
        {"Label1", {112, 40, 123, 16}, Qt::blue, 15, false},
        {"Label2", {128, 64, 86, 16}, Qt::blue, 15, false},
        {"Label3", {112, 88, 159, 16}, Qt::blue, 15, false},
        {"Label4", {48, 120, 207, 20}, QColor(0, 0, 128), 16, true},
    };
    for (const AboutLabel& l : labels) {
        SCOPED_TRACE(l.name);
        auto* label = dialog.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr);
        // The dialog's own polishing does not stand in for that of its children, so each label is
        // polished before its font and colour are read.
        label->ensurePolished();
        EXPECT_EQ(label->geometry(), l.bounds);
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), l.colour);
        QFontInfo font(label->font());
        EXPECT_EQ(font.pixelSize(), l.pixelSize);
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(font.italic(), l.italic);
        // The ink must stay inside: a label clips at its right edge.
        QRect ink = label->fontMetrics().boundingRect(label->text());
        // A negative left would mean that a glyph reaches out before the start of the text, as
        // slanted letters can.
        EXPECT_GE(ink.left(), 0);
        // QRect::right is the last column inside, hence "less than": in Label4, 207 wide, the ink
        // may reach column 206.
        EXPECT_LT(ink.right(), l.bounds.width());
    }
}

// The close box ends each modal showing and leaves the box ready for the next, unchanged.
TEST(AboutBoxTest, ShownTwiceAlike) {
    TDlgAbout dialog;
    QImage shots[2];
    for (QImage& shot : shots) {
        // Queued before exec, so it runs once the dialog's own event loop has started. The
        // reference to shot stays valid because exec does not return before the close.
        QTimer::singleShot(0, &dialog, [&] {
            shot = dialog.grab().toImage();
            dialog.close();
        });
        // Closing a dialog by its close box counts as a rejection.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Needed for the next line to mean anything, since two null images compare equal.
    EXPECT_FALSE(shots[0].isNull());
    EXPECT_EQ(shots[0], shots[1]);
}

TEST(StatisticsWindowTest, Definition) {
    TStatisticForm form;
    form.ensurePolished();
    EXPECT_EQ(form.objectName(), "StatFormUi");
    EXPECT_EQ(form.windowTitle(), "Statistics");
    // 679 x 643 outside with the main window's frame of 8 x 27.
    EXPECT_EQ(form.size(), QSize(671, 616));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() &
                 (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    // The tree is the sole direct child, so nothing else can take part of the client area.
    EXPECT_EQ(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
              QList<QWidget*>{form.TreeView1});

    QTreeWidget* tree = form.TreeView1;
    tree->ensurePolished();
    EXPECT_EQ(tree->objectName(), "TreeView1");
    EXPECT_EQ(tree->indentation(), 19);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->columnCount(), 1);
    EXPECT_TRUE(tree->toolTip().isEmpty());
    QFontInfo font(tree->font());
    EXPECT_EQ(font.family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(TreeLines(tree), TemplateLines());
    // Pins one literal text, independent of the helpers that produce both sides of the comparison
    // above.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Samples based on 10000 inserted bills");

    // The tree takes the whole client area, also when the window is resized.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(tree->geometry(), form.rect());
    // The second size shows that the tree follows the window; the first check alone would pass if
    // both merely started out equal.
    form.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(tree->geometry(), form.rect());
}

// Shown modally, centred over the main window; the close box ends the showing.
TEST(StatisticsWindowTest, ShownModallyOverItsOwner) {
    // Has the main window's size and sits away from the screen's origin, so a form left at a
    // default position would not pass as centred.
    QWidget owner;
    owner.setGeometry(100, 120, 665, 497);
    owner.show();
    TStatisticForm form(&owner);
    bool modal = false;
    QPoint centre;
    // Runs inside exec's event loop. The values are recorded while the form is visible and checked
    // afterwards, and the close is what lets exec return.
    QTimer::singleShot(0, &form, [&] {
        modal = form.isVisible() && QApplication::activeModalWidget() == &form;
        centre = form.frameGeometry().center();
        form.close();
    });
    form.exec();
    EXPECT_TRUE(modal);
    // The distance adds both axes, so being 2 pixels off in each direction still passes.
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
