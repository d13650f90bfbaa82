/*
 * Tests for the combo box class: how its item text is parsed into items, how selection raises its
 * events, and where the drop-down list opens and how it scrolls, closes and chooses. They also
 * check its painted colours and how its fields stream and copy. Most tests either build a combo
 * without a window and call its methods and paint into a QImage, or use ComboWindow to show it in
 * an 800 × 600 top-level window and then send Qt events or call its canvas handlers. Tests that
 * check hover under a moving mouse replace the screen cursor lookup with a hook, which the
 * fixture's TearDown clears again. The X11 tests at the end repeat key paths with real clicks and
 * moves and wait on the combo's fields.
 */
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "framework/base/platform_services.h"
#include "framework/gui/gui_app.h"
#include "painting_helpers.h"
#include "support/gui_xdotool.h"
#include "support/wait_until.h"
#include "widgets/combo_box.h"
#include "widgets/cursor_pos.h"
#include "widgets/svg_icons.h"

using testsupport::WaitUntil;

namespace {

// Builds count lines named stem0, stem1, … joined by CRLF, the line break the item parser splits
// on.
QString Lines(int count, const QString& stem = QStringLiteral("item")) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(stem + QString::number(i));
    return lines.join(QStringLiteral("\r\n"));
}

class Combo : public ::testing::Test {
protected:
    // Both the fixture and the X11 tests set the DPI scale to 1 so that the pixel sizes in the
    // tests hold.
    void SetUp() override {
        SetDpiScale(1.0);
        SetDpiScale(1.0);
    }
    // Clears any cursor hook a test installed, so later tests read the real cursor.
    void TearDown() override { SetScreenCursorHookForTesting(nullptr); }
};

// A combo in a top-level window whose client area is 800 x 600, shown, with rows of 25
// pixels (text 20 plus the padding 5) and a body of the given height.
struct ComboWindow {
    // Waits until the combo reports it has been shown, then forces the text height to 20 so rows
    // are 25 pixels whatever font the system has.
    explicit ComboWindow(int x, int y, int width = 300, int height = 30,
                         QWidget* parent = nullptr) {
        top.resize(800, 600);
        combo.CreateInContainer(parent ? parent : &top, x, y, width, height);
        top.show();
        EXPECT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
        combo.f.TextHeight = 20;
    }
    QWidget* View() const { return combo.ViewCanvas.Widget(); }
    QWidget top;
    rg_VelmarZuGeKuang1 combo;
};

// Sends one wheel event at (20, 10) in the widget; a positive delta of 120 is one step forward, a
// negative one a step back.
void SendWheel(QWidget* w, int delta) {
    const QPointF pos(20, 10);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Counts pixels in an inclusive rectangle whose low 24 bits match the colour, ignoring alpha.
int CountPixels(const QImage& img, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

// Records what the desktop was asked to open.
class RecordingServices : public PlatformServices {
public:
    // Records the target and reports success without opening anything.
    bool ShellOpen(const QString& target) override {
        opened.append(target);
        return true;
    }
    QStringList opened;
};

} // namespace

// ---- item text and selection ----------------------------------------------------------

TEST_F(Combo, ItemLinesAndTheirParameters) {
    struct Case {
        QString text;
        QList<rg_VelmarXiangMu> items;
    };
    // Worked cases: an empty field takes its default (-1 in the fourth place), "{124}" becomes
    // '|', a field like "x7" that is not a number gives 0, fields past the fifth are dropped, and
    // an empty line is an empty item.
    const Case cases[] = {
        {QStringLiteral("Red|255|2||1"), {{QStringLiteral("Red"), 255, 2, -1, 1}}},
        {QStringLiteral("a{124}b|5"), {{QStringLiteral("a|b"), 5, 0, -1, 0}}},
        {QStringLiteral("{参数分隔符}#\r\nx#7"), {{QStringLiteral("x"), 7, 0, -1, 0}}},
        {QStringLiteral("x|1|2|3|4|5|6"), {{QStringLiteral("x"), 1, 2, 3, 4}}},
        {QStringLiteral("c|-2|x7|9"), {{QStringLiteral("c"), -2, 0, 9, 0}}},
        {QStringLiteral("a\r\n\r\nb"),
         {{QStringLiteral("a"), 0, 0, -1, 0},
          {QString(), 0, 0, -1, 0},
          {QStringLiteral("b"), 0, 0, -1, 0}}},
        // Lines of LF alone pair up; an unpaired last line stays an item of its own.
        {QStringLiteral("one\ntwo\nthree"),
         {{QStringLiteral("one"), 0, 0, -1, 0}, {QStringLiteral("three"), 0, 0, -1, 0}}},
        {QStringLiteral("one\n12\n"), {{QStringLiteral("one"), 12, 0, -1, 0}}},
    };
    for (const Case& c : cases) {
        rg_VelmarZuGeKuang1 combo;
        combo.SetItemsText(c.text);
        EXPECT_EQ(combo.f.Items, c.items) << c.text.toStdString();
    }
}

TEST_F(Combo, SeparatorLineChangesTheSeparatorOnlyAsFirstLine) {
    rg_VelmarZuGeKuang1 combo;
    // The separator line is honoured only as the first line; the items after it split on "#", so
    // "x#7|8" gives text "x" and value 7.
    combo.SetItemsText(QStringLiteral("{参数分隔符}#\r\nx#7|8"));
    EXPECT_EQ(combo.f.ParamSeparator, QStringLiteral("#"));
    ASSERT_EQ(combo.ItemCount(), 1);
    EXPECT_EQ(combo.GetItemText(0), QStringLiteral("x"));
    EXPECT_EQ(combo.GetItemValue(0), 7);

    rg_VelmarZuGeKuang1 later;
    // A separator line after the first line is read as an ordinary item, and the separator stays
    // "|".
    later.SetItemsText(QStringLiteral("a|1\r\n{参数分隔符}#"));
    EXPECT_EQ(later.f.ParamSeparator, QStringLiteral("|"));
    EXPECT_EQ(later.ItemCount(), 2);
}

TEST_F(Combo, IconParameterDefaultFollowsTheSetting) {
    rg_VelmarZuGeKuang1 combo;
    // With DefaultIconZero 0 an empty icon field gives -1, while an explicit 3 is kept.
    combo.f.DefaultIconZero = 0;
    combo.SetItemsText(QStringLiteral("a\r\nb||3"));
    EXPECT_EQ(combo.f.Items[0].IconIndex, -1);
    EXPECT_EQ(combo.f.Items[1].IconIndex, 3);
}

TEST_F(Combo, GettersOutsideTheListAnswerEmpty) {
    rg_VelmarZuGeKuang1 combo;
    combo.SetItemsText(QStringLiteral("a|4\r\n[-]\r\nb"));
    EXPECT_EQ(combo.GetItemText(-1), QString());
    EXPECT_EQ(combo.GetItemText(3), QString());
    EXPECT_EQ(combo.GetItemValue(0), 4);
    EXPECT_EQ(combo.GetItemValue(7), 0);
    // The separator line "[-]" is found at its index like any other item.
    EXPECT_EQ(combo.FindSeparatorIndex(), 1);
    combo.f.SelectedIndex = 9;
    // A stored index beyond the items reads back as -1 rather than pointing past the list.
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
}

TEST_F(Combo, SelectIndexAsksSelectingAndFillsTheEditBox) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.Mode = 1;
    combo.SetItemsText(QStringLiteral("alpha\r\nbeta"));
    int asked = 0, keep = 0;
    // Selecting receives the item text by reference and may change it; a non-zero return keeps the
    // edit box text as it was.
    combo.Selecting.Bind([&](rg_VelmarZuGeKuang1&, QString& text) {
        ++asked;
        text += QStringLiteral("!");
        return keep;
    });
    combo.SelectIndex(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(combo.GetText(), QStringLiteral("beta!"));
    keep = 1;
    combo.SelectIndex(0);
    EXPECT_EQ(combo.GetText(), QStringLiteral("beta!")); // the handler kept the edit text
    // An index beyond the list still asks Selecting, clears the selection to -1 and the edit box,
    // and records 5 in LastSelectIndex.
    combo.SelectIndex(5);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.f.LastSelectIndex, 5);
    EXPECT_EQ(combo.EditBox.Text(), QString());

    // In mode 2 the selected item's text is returned as the text.
    combo.f.Mode = 2;
    combo.SelectIndex(0);
    EXPECT_EQ(combo.GetText(), QStringLiteral("alpha"));
}

TEST_F(Combo, NewItemTextKeepsOrClearsTheSelectionByIndex) {
    rg_VelmarZuGeKuang1 combo;
    combo.SetItemsText(Lines(5));
    combo.SelectIndex(3);
    // The selected index 3 no longer exists among two items, so the selection and the edit text
    // are cleared.
    combo.SetItemsText(Lines(2));
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.EditBox.Text(), QString());

    combo.SelectIndex(1);
    int asked = 0;
    combo.Selecting.Bind([&](rg_VelmarZuGeKuang1&, QString&) { return ++asked, 0; });
    // Index 1 still exists in the new list, so it stays selected without asking Selecting, and the
    // edit box keeps the old text "item1".
    combo.SetItemsText(Lines(3, QStringLiteral("new")));
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(combo.EditBox.Text(), QStringLiteral("item1"));
}

TEST_F(Combo, AddAndRemoveKeepTheSelectionOnItsItem) {
    rg_VelmarZuGeKuang1 combo;
    // AddItem inserts at the front, so the first item added ends up last.
    combo.AddItem(QStringLiteral("first"), 1, QString());
    combo.AddItem(QStringLiteral("second"), -1, QStringLiteral("group"));
    combo.AddItem(QStringLiteral("third"), 0, QStringLiteral("group"));
    ASSERT_EQ(combo.ItemCount(), 3);
    EXPECT_EQ(combo.GetItemText(0), QStringLiteral("third"));
    EXPECT_EQ(combo.GetItemText(2), QStringLiteral("first"));
    EXPECT_EQ(combo.f.Items[1].Value, 0); // index of "group" in the data texts
    EXPECT_EQ(combo.f.Items[1].Extra, -1);
    EXPECT_EQ(combo.f.DataTexts, QStringList{QStringLiteral("group")});

    // Adding at the front moves the selected item from 1 to 2, and LastSelectIndex follows it.
    combo.SelectIndex(1); // "second"
    combo.AddItem(QStringLiteral("fourth"), 0, QString());
    EXPECT_EQ(combo.GetItemText(combo.GetSelectedIndex()), QStringLiteral("second"));
    EXPECT_EQ(combo.f.LastSelectIndex, 2);
    // Removing an item before the selection moves the selection back one, keeping it on "second".
    combo.RemoveItem(0);
    EXPECT_EQ(combo.GetItemText(combo.GetSelectedIndex()), QStringLiteral("second"));
    combo.RemoveItem(3); // not an item: nothing happens
    EXPECT_EQ(combo.ItemCount(), 3);
    combo.RemoveItem(1); // the selected item itself
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.ItemCount(), 2);
}

TEST_F(Combo, SelectByValueFindsTheColourRowFromTheSecondOn) {
    rg_VelmarZuGeKuang1 combo;
    combo.SetItemsText(QStringLiteral("其他...|255\r\n红|255\r\n绿|65280"));
    // Outside colour mode, SelectByValue only records the colour and selects no row.
    combo.SelectByValue(65280);
    EXPECT_EQ(combo.f.CurrentColour, 65280);
    EXPECT_EQ(combo.GetSelectedIndex(), -1); // not a colour combo
    combo.f.ColourMode = 1;
    // In colour mode the search starts at row 1, so 255 selects row 1 even though row 0 has the
    // same value.
    combo.SelectByValue(255);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    // A value with no matching row selects row 0.
    combo.SelectByValue(123);
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
}

TEST_F(Combo, RightClickPastesInEditableModes) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.Mode = 1;
    combo.SetItemsText(QStringLiteral("a\r\nb"));
    int asked = 0, right = 0;
    combo.Selecting.Bind([&](rg_VelmarZuGeKuang1&, QString&) { return ++asked, 0; });
    combo.RightClicked.Bind([&](rg_VelmarZuGeKuang1&) { return ++right, 0; });
    Platform().SetClipboardText(QStringLiteral("b"));
    // The clipboard text matches item "b", so the right click selects it through Selecting and
    // shows it in the edit box.
    combo.OnCanvasRightUp(103, 5, 5, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(combo.EditBox.Text(), QStringLiteral("b"));
    Platform().SetClipboardText(QStringLiteral("zz"));
    // Text that matches no item clears the selection and puts the clipboard text in the edit box
    // as it is.
    combo.OnCanvasRightUp(103, 5, 5, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.f.LastSelectIndex, -1);
    EXPECT_EQ(combo.EditBox.Text(), QStringLiteral("zz"));
    // RightClicked is raised for both clicks, whatever the paste did.
    EXPECT_EQ(right, 2);
}

TEST_F(Combo, ItemAddressesAreAlwaysWebAddresses) {
    struct Case {
        QString text;
        int mode;
        QString address;
    };
    const Case cases[] = {
        {QStringLiteral("主页 example.com"), 1, QStringLiteral("http://example.com")},
        {QStringLiteral("主页 example.com"), 2, QStringLiteral("http://www.example.com")},
        {QStringLiteral("Www.example.com"), 2, QStringLiteral("http://Www.example.com")},
        {QStringLiteral("  https://a.org/x  "), 2, QStringLiteral("https://a.org/x")},
        {QStringLiteral("HTTP://a.org"), 1, QStringLiteral("HTTP://a.org")},
        // Only a web scheme passes unchanged: no local file or program is ever named.
        {QStringLiteral("httpd.exe"), 1, QStringLiteral("http://httpd.exe")},
        {QStringLiteral("file:///etc/passwd"), 1, QStringLiteral("http://file:///etc/passwd")},
        {QStringLiteral("a b c"), 1, QString()},
        {QString(), 1, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rg_VelmarZuGeKuang1::ItemAddress(c.text, c.mode), c.address)
            << c.text.toStdString();
}

TEST_F(Combo, RightClickOpensTheSelectedAddressInListOnlyMode) {
    auto services = std::make_unique<RecordingServices>();
    RecordingServices* rec = services.get();
    // SetPlatformServices returns the previous services so they can be put back after the test.
    auto old = SetPlatformServices(std::move(services));
    {
        rg_VelmarZuGeKuang1 combo;
        combo.f.UrlMode = 1;
        combo.SetItemsText(QStringLiteral("主页 example.com\r\na b c"));
        // With nothing selected, and then on row 1 whose text gives no address, nothing is opened;
        // only row 0's address is.
        combo.OnCanvasRightUp(103, 1, 1, 0); // nothing selected
        combo.SelectIndex(0);
        combo.OnCanvasRightUp(103, 1, 1, 0);
        combo.SelectIndex(1);
        combo.OnCanvasRightUp(103, 1, 1, 0);
        EXPECT_EQ(rec->opened, QStringList{QStringLiteral("http://example.com")});
    }
    SetPlatformServices(std::move(old));
}

// ---- the open list -----------------------------------------------------------------------

TEST_F(Combo, PlacementTowardTheRoomThereIs) {
    struct Case {
        int items, top;
        int listHeight;
        bool upward;
    };
    // Worked case: 30 items need 30 × 25 + 5 = 755 pixels; the 600 − 100 = 500 below, less the
    // 30-pixel body, give a list of 470.
    const Case cases[] = {
        {10, 500, 255, true},                        // 285 does not fit below 100, above is bigger
        {30, 100, 470, false},                       // does not fit, below 500 is bigger than 130
        {3, 100, 80, false},                         // fits
        {30, 20, 550, false},  {40, 300, 300, true}, // upward, cut to the room above
    };
    for (const Case& c : cases) {
        const ComboListPlacement p = ComputeComboListPlacement(c.items, 25, 5, 30, 600, c.top);
        EXPECT_EQ(p.listHeight, c.listHeight) << c.items << " at " << c.top;
        EXPECT_EQ(p.dropUpward, c.upward) << c.items << " at " << c.top;
    }
    // Even a negative top and a zero screen height give a list height of 0, never a negative one.
    EXPECT_EQ(ComputeComboListPlacement(3, 25, 5, 30, 0, -5).listHeight, 0); // never negative
}

TEST_F(Combo, OpensUpwardAndReturnsToItsPlace) {
    ComboWindow w(10, 500);
    w.combo.SetItemsText(Lines(10));
    EXPECT_EQ(w.combo.GetRowHeight(), 25);
    // Ten rows need 10 × 25 + 5 = 255 pixels, more than the room below, so the list opens upward.
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.ListOpen, 1);
    EXPECT_EQ(w.combo.f.DropUpward, 1);
    EXPECT_EQ(w.combo.f.ListHeight, 255);
    // The window grows upward from the body's bottom: 500 + 30 − 285 = 245.
    EXPECT_EQ(w.combo.Window()->geometry(), QRect(10, 245, 300, 285));
    EXPECT_EQ(w.combo.DrawCanvasPicture().size(), QSize(300, 285));
    w.combo.ToggleList(); // no row under the mouse: closes without choosing
    EXPECT_EQ(w.combo.f.ListOpen, 0);
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);
    // Closing restores the body's original geometry.
    EXPECT_EQ(w.combo.Window()->geometry(), QRect(10, 500, 300, 30));
}

TEST_F(Combo, LongListOpensDownwardWithItsScrollBar) {
    ComboWindow w(10, 100);
    w.combo.SetItemsText(Lines(30));
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.DropUpward, 0);
    EXPECT_EQ(w.combo.f.ListHeight, 470);
    // (470 − 5) / 25 = 18.6, so 18 whole rows show.
    EXPECT_EQ(w.combo.GetVisibleRows(), 18);
    EXPECT_EQ(w.combo.Window()->geometry(), QRect(10, 100, 300, 500));
    rg_VelmarGunDongTiao1* bar = w.combo.ScrollBarRef();
    ASSERT_NE(bar, nullptr);
    // The bar's maximum is 30 − 18 + 1 = 13, one more than the highest top row, as its positions
    // start at 1.
    EXPECT_EQ(bar->f.Maximum, 13);
    EXPECT_FALSE(bar->Window()->isHidden());
    // The bar sits on the right edge, 1 pixel in, beside the list below the 30-pixel body.
    EXPECT_EQ(bar->Window()->geometry(),
              QRect(300 - bar->Window()->width() - 1, 30, bar->Window()->width(), 470));
    // The bar, made at its designer size while hidden, shows its whole picture once shown.
    const QImage barPicture = bar->ViewPicture();
    ASSERT_EQ(barPicture.height(), 470);
    EXPECT_EQ(barPicture.pixel(9, 470 - 3), bar->DrawCanvasPicture().pixel(9, 470 - 3));
    // The sampled pixel near the bar's bottom must be drawn, not left as white background.
    EXPECT_NE(barPicture.pixel(9, 470 - 3) & 0xFFFFFF, 0xFFFFFFu);

    // The wheel scrolls the open list one row and chooses nothing.
    int chosen = 0;
    w.combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    // One wheel notch back moves the list down by one row.
    SendWheel(w.View(), -120);
    EXPECT_EQ(w.combo.f.TopRow, 1);
    SendWheel(w.View(), 120);
    SendWheel(w.View(), 120);
    // Two notches forward stop at the top row 0 rather than going past it.
    EXPECT_EQ(w.combo.f.TopRow, 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);

    w.combo.ToggleList();
    EXPECT_TRUE(bar->Window()->isHidden());
}

TEST_F(Combo, OpeningBringsTheSelectedItemIntoView) {
    ComboWindow w(10, 100);
    w.combo.SetItemsText(Lines(30));
    w.combo.SelectIndex(25);
    w.combo.ToggleList();
    // The selected row 25 is brought in as the last visible row: top row 25 − 18 + 1 = 8.
    EXPECT_EQ(w.combo.f.TopRow, 25 - 18 + 1);
    w.combo.ToggleList();
    // With OpenScroll 2 the list opens at the top whatever is selected.
    w.combo.f.OpenScroll = 2;
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.TopRow, 0);
}

TEST_F(Combo, ColourListsOpenAtTheTopUnlessTold) {
    ComboWindow w(10, 100);
    w.combo.f.ColourMode = 1;
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines.append(QStringLiteral("c|%1").arg(i * 1000));
    w.combo.SetItemsText(lines.join(QStringLiteral("\r\n")));
    w.combo.SelectByValue(25000);
    ASSERT_EQ(w.combo.GetSelectedIndex(), 25);
    // Colour lists open at the top by default, even with row 25 selected.
    w.combo.ToggleList(); // without Ctrl: the top
    EXPECT_EQ(w.combo.f.TopRow, 0);
    // Three notches back, as one event, move down three rows.
    SendWheel(w.View(), -120 * 3);
    EXPECT_EQ(w.combo.f.TopRow, 3);
    w.combo.ToggleList();
    // ColourMode -1 keeps the last scroll place when the list opens again.
    w.combo.f.ColourMode = -1; // keeps its place
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.TopRow, 3);
}

// A list that became shorter while it was scrolled down opens on its rows, not past them,
// with its scroll bar (when it still needs one) where the rows are.
TEST_F(Combo, AListThatBecameShorterOpensOnItsRows) {
    struct Case {
        const char* name;
        int openScroll;
        int selected;
        std::function<void(rg_VelmarZuGeKuang1&)> shorten;
        int topRow; // after opening again; 18 rows show
    };
    // Removes items from the end until count remain, as opposed to replacing the whole text.
    const auto removeTo = [](int count) {
        return [count](rg_VelmarZuGeKuang1& c) {
            while (c.ItemCount() > count)
                c.RemoveItem(c.ItemCount() - 1);
        };
    };
    // Only the last case still has more rows than show: with 20 items and 18 visible, the top row
    // 12 is clamped to 20 − 18 = 2.
    const Case cases[] = {
        {"new items, nothing selected", 1, -1,
         [](rg_VelmarZuGeKuang1& c) { c.SetItemsText(Lines(5)); }, 0},
        {"new items, position kept", 3, 2, [](rg_VelmarZuGeKuang1& c) { c.SetItemsText(Lines(5)); },
         0},
        {"items removed", 1, -1, removeTo(5), 0},
        {"fewer items, still scrolled", 3, -1, removeTo(20), 2},
    };
    for (const Case& c : cases) {
        ComboWindow w(10, 100);
        w.combo.f.OpenScroll = c.openScroll;
        w.combo.SetItemsText(Lines(30));
        if (c.selected >= 0) w.combo.SelectIndex(c.selected);
        w.combo.ToggleList();
        // Twelve notches back scroll the 30-item list to top row 12 before it is shortened.
        SendWheel(w.View(), -120 * 12);
        ASSERT_EQ(w.combo.f.TopRow, 12) << c.name;
        w.combo.ToggleList();
        c.shorten(w.combo);
        w.combo.ToggleList();
        ASSERT_EQ(w.combo.f.ListOpen, 1) << c.name;
        EXPECT_EQ(w.combo.f.TopRow, c.topRow) << c.name;
        // The first row under the pointer is the first row shown.
        w.combo.OnCanvasMouseMove(103, 40, 32 + 12, 0);
        EXPECT_EQ(w.combo.f.HoverRow, c.topRow) << c.name;
        rg_VelmarGunDongTiao1* bar = w.combo.ScrollBarRef();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(!bar->Window()->isHidden(), w.combo.ItemCount() > 18) << c.name;
        if (!bar->Window()->isHidden()) {
            // The bar's position is 1-based, one more than the top row.
            EXPECT_EQ(bar->f.Position, c.topRow + 1) << c.name;
        }
        w.combo.ToggleList();
    }
}

// The owner's window goes while the list is open and the focus is elsewhere (a form closed
// after the user went from the list to another control): the next window of the combo
// shows a closed body, and the list opens there as before, with its scroll bar.
TEST_F(Combo, AListOpenWhenItsWindowGoesIsClosedInTheNextWindow) {
    rg_VelmarZuGeKuang1 combo;
    auto first = std::make_unique<QWidget>();
    first->resize(800, 600);
    // A second focusable control, so the focus can leave the combo while its list is open.
    auto* elsewhere = new QLineEdit(first.get());
    elsewhere->setGeometry(10, 10, 100, 30);
    combo.CreateInContainer(first.get(), 10, 100, 300, 30);
    first->show();
    ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
    combo.f.TextHeight = 20;
    combo.SetItemsText(Lines(30));
    combo.ToggleList();
    ASSERT_EQ(combo.f.ListOpen, 1);
    first->activateWindow();
    elsewhere->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return elsewhere->hasFocus(); }));
    ASSERT_EQ(combo.f.ListOpen, 1);
    ASSERT_NE(combo.ScrollBarRef(), nullptr);
    // Destroying the window while the list is open must close the list in the combo's fields.
    first.reset();
    EXPECT_FALSE(combo.HasWindow());
    EXPECT_EQ(combo.f.ListOpen, 0);

    QWidget second;
    second.resize(800, 600);
    // The same combo is created again in a new window and must start with a closed body 30 pixels
    // high.
    combo.CreateInContainer(&second, 10, 100, 300, 30);
    second.show();
    ASSERT_TRUE(WaitUntil([&] { return combo.Window()->isVisible(); }));
    EXPECT_EQ(combo.f.ListOpen, 0);
    EXPECT_EQ(combo.Window()->height(), 30);
    combo.ToggleList();
    EXPECT_EQ(combo.f.ListOpen, 1);
    // Opening here gives the full 500-pixel window and a scroll bar parented to the new window.
    EXPECT_EQ(combo.Window()->height(), 500);
    rg_VelmarGunDongTiao1* bar = combo.ScrollBarRef();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->HasWindow());
    EXPECT_EQ(bar->Window()->parentWidget(), combo.Window());
    EXPECT_FALSE(bar->Window()->isHidden());
    combo.ToggleList();
    EXPECT_EQ(combo.Window()->height(), 30);
}

TEST_F(Combo, NestedComboIsLiftedWhileOpen) {
    QWidget* nested = nullptr;
    QWidget top;
    top.resize(800, 600);
    nested = new QWidget(&top);
    // A child container offset by (50, 60) inside the top window.
    nested->setGeometry(50, 60, 400, 300);
    {
        rg_VelmarZuGeKuang1 combo;
        combo.CreateInContainer(nested, 10, 20, 300, 30);
        top.show();
        ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
        combo.f.TextHeight = 20;
        combo.SetItemsText(Lines(3));
        int closed = 0;
        combo.ListClosed.Bind([&](rg_VelmarZuGeKuang1&) { return ++closed, 0; });
        const QPoint screenBefore = combo.Window()->mapToGlobal(QPoint(0, 0));
        combo.ToggleList();
        // While open, the combo is reparented to the top window so the list can reach past its
        // container, without moving on screen.
        EXPECT_EQ(combo.Window()->parentWidget(), &top);
        EXPECT_EQ(combo.Window()->mapToGlobal(QPoint(0, 0)), screenBefore);
        // Its place in the top window is (50 + 10, 60 + 20), and 3 rows need 3 × 25 + 5 = 80 extra
        // pixels.
        EXPECT_EQ(combo.Window()->geometry(), QRect(60, 80, 300, 30 + 80));
        EXPECT_EQ(closed, 0);
        combo.ToggleList();
        // Closing puts it back in its container at its original geometry and raises ListClosed.
        EXPECT_EQ(combo.Window()->parentWidget(), nested);
        EXPECT_EQ(combo.Window()->geometry(), QRect(10, 20, 300, 30));
        EXPECT_EQ(closed, 1);
    }
    ComboWindow direct(10, 100);
    direct.combo.SetItemsText(Lines(3));
    int closed = 0;
    direct.combo.ListClosed.Bind([&](rg_VelmarZuGeKuang1&) { return ++closed, 0; });
    direct.combo.ToggleList();
    direct.combo.ToggleList();
    // A combo placed directly in the top window is not lifted, and its closing does not raise
    // ListClosed.
    EXPECT_EQ(closed, 0);
}

TEST_F(Combo, VetoedOpeningLeavesTheListClosed) {
    ComboWindow w(10, 100);
    w.combo.SetItemsText(Lines(3));
    // An Opening handler returning 1 vetoes the opening.
    w.combo.Opening.Bind([](rg_VelmarZuGeKuang1&) { return 1; });
    const QImage before = w.combo.DrawCanvasPicture();
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.ListOpen, 0);
    EXPECT_EQ(w.combo.Window()->geometry(), QRect(10, 100, 300, 30));
    // The body picture is unchanged, so a vetoed opening leaves nothing drawn.
    EXPECT_EQ(w.combo.DrawCanvasPicture(), before);
}

TEST_F(Combo, ReleasesOnTheTextAreaAndTheDropButton) {
    ComboWindow w(10, 100);
    int areaClicks = 0, veto = 0;
    w.combo.TextAreaClicked.Bind([&](rg_VelmarZuGeKuang1&) { return ++areaClicks, veto; });
    // The drop button starts at 290 in a 300-wide body, so x 295 is on it.
    const QPoint textArea(20, 15), button(295, 15);
    QTest::mouseClick(w.View(), Qt::LeftButton, {}, textArea);
    EXPECT_EQ(areaClicks, 1);
    // A text area click with no items raises TextAreaClicked but does not open the list.
    EXPECT_EQ(w.combo.f.ListOpen, 0); // empty list
    QTest::mouseClick(w.View(), Qt::LeftButton, {}, button);
    EXPECT_EQ(w.combo.f.ListOpen, 1); // the button opens even an empty list
    EXPECT_EQ(areaClicks, 1);
    // A text area click on the open list closes it without raising TextAreaClicked again.
    QTest::mouseClick(w.View(), Qt::LeftButton, {}, textArea);
    EXPECT_EQ(w.combo.f.ListOpen, 0);

    w.combo.SetItemsText(Lines(3));
    veto = 1;
    QTest::mouseClick(w.View(), Qt::LeftButton, {}, textArea);
    EXPECT_EQ(w.combo.f.ListOpen, 0);
    // Only a return of exactly 1 vetoes the text area opening; 2 lets it open.
    veto = 2; // only 1 vetoes
    QTest::mouseClick(w.View(), Qt::LeftButton, {}, textArea);
    EXPECT_EQ(w.combo.f.ListOpen, 1);
}

TEST_F(Combo, ClosingChoosesOnlyAChoosableRow) {
    struct Case {
        int y; // in the open list
        int selected;
        int chosen;
    };
    // Rows start at the body (30) plus half the padding; 25 pixels each.
    const Case cases[] = {
        {32 + 12, 0, 1},  // "a"
        {32 + 37, -1, 0}, // "[-]"
        {32 + 62, -1, 0}, // grey, not choosable
        {32 + 87, -1, 0}, // heading colour
        {32 + 112, 4, 1}, // "e"
    };
    for (const Case& c : cases) {
        ComboWindow w(10, 100);
        w.combo.SetItemsText(QStringLiteral("a\r\n[-]\r\nc||||1\r\nd||||255\r\ne"));
        int chosen = 0, editChosen = 0;
        w.combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
        w.combo.ChosenInEditMode.Bind([&](rg_VelmarZuGeKuang1&) { return ++editChosen, 0; });
        w.combo.ToggleList();
        ASSERT_EQ(w.combo.f.ListOpen, 1);
        // The move comes first so the hover is on the row before the click.
        QTest::mouseMove(w.View(), QPoint(40, c.y));
        QTest::mouseClick(w.View(), Qt::LeftButton, {}, QPoint(40, c.y));
        EXPECT_EQ(w.combo.f.ListOpen, 0) << c.y;
        EXPECT_EQ(w.combo.GetSelectedIndex(), c.selected) << c.y;
        EXPECT_EQ(chosen, c.chosen) << c.y;
        // ChosenInEditMode is never raised here, as the combo stays in its default mode.
        EXPECT_EQ(editChosen, 0);
    }
}

TEST_F(Combo, WheelOverTheClosedComboStepsAndSkipsRowsThatCannotBeChosen) {
    ComboWindow w(10, 100);
    w.combo.SetItemsText(QStringLiteral("a\r\n[-]\r\nb||||1\r\nc"));
    QPoint cursor(0, 0);
    // The hook makes the combo read this point as the screen cursor.
    SetScreenCursorHookForTesting([&] { return cursor; });
    int chosen = 0;
    w.combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    // Wheel input over the closed body only steps when MouseOver is set, which only a mouse move
    // sets.
    SendWheel(w.View(), 120); // not over the combo yet: nothing
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);
    w.combo.OnCanvasMouseMove(103, 20, 10, 0);
    ASSERT_EQ(w.combo.f.MouseOver, 1);
    struct Step {
        int delta, selected;
    };
    // Each step raises Chosen once, so the count equals the step number.
    const Step steps[] = {
        {120, 3},  // forward with none selected: the last item
        {120, 0},  // forward from "c" skips the grey row and the separator
        {120, 3},  // wraps from the first to the last
        {-120, 0}, // backward wraps from the last to the first
        {-120, 3}, // backward from "a" skips two rows
    };
    int n = 0;
    for (const Step& s : steps) {
        SendWheel(w.View(), s.delta);
        EXPECT_EQ(w.combo.GetSelectedIndex(), s.selected) << n;
        EXPECT_EQ(chosen, ++n);
    }
    // The selection is reset directly to check the backward step from none.
    w.combo.f.SelectedIndex = -1;
    SendWheel(w.View(), -120);
    EXPECT_EQ(w.combo.GetSelectedIndex(), 0); // backward with none selected: the first

    rg_VelmarZuGeKuang1 none;
    none.SetItemsText(QStringLiteral("[-]\r\nx||||1"));
    none.f.MouseOver = 1;
    // With only a separator and a grey row, no row can be chosen, so the wheel changes nothing.
    none.OnCanvasWheel(103, 1, 0, 0, 0);
    EXPECT_EQ(none.GetSelectedIndex(), -1); // nothing choosable: nothing happens
}

TEST_F(Combo, PressElsewhereClosesTheListWithinThePoll) {
    ComboWindow w(10, 100);
    QWidget other(&w.top);
    other.setGeometry(500, 500, 100, 50);
    other.show();
    w.combo.f.Mode = 1; // with the edit box in the text area
    w.combo.SetItemsText(Lines(30));
    QPoint cursor(0, 0);
    SetScreenCursorHookForTesting([&] { return cursor; });
    w.combo.ToggleList();
    w.combo.OnCanvasMouseMove(103, 20, 40, 0);
    ASSERT_EQ(w.combo.f.MouseOver, 1);
    // The mouse leaves: the hook now reports a point far outside the combo.
    cursor = QPoint(5000, 5000); // the mouse leaves
    // A poll interval of 50 means the combo is watching for presses elsewhere; MouseOver is
    // cleared by that poll.
    ASSERT_TRUE(WaitUntil([&] { return w.combo.PollTimerInterval() == 50; }, 2000));
    EXPECT_EQ(w.combo.f.MouseOver, 0);

    // Presses inside the combo keep it open: the edit box and the list's scroll bar.
    QLineEdit* edit = qobject_cast<QLineEdit*>(w.combo.EditBox.Widget());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    // A press in the combo's own edit box must not close the list within 200 ms.
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(WaitUntil([&] { return w.combo.f.ListOpen == 0; }, 200));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_NE(w.combo.ScrollBarRef(), nullptr);
    QWidget* bar = w.combo.ScrollBarRef()->ViewCanvas.Widget();
    // A press on the list's scroll bar must not close the list either.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_FALSE(WaitUntil([&] { return w.combo.f.ListOpen == 0; }, 200));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(w.combo.f.ListOpen, 1);

    // A quick click elsewhere, between two ticks, closes it without choosing.
    int chosen = 0;
    w.combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    // A press and release on another widget between two polls still closes the list.
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WaitUntil([&] { return w.combo.f.ListOpen == 0; }, 1000));
    // The poll stops once the list is closed.
    EXPECT_EQ(w.combo.PollTimerInterval(), 0);
    EXPECT_EQ(w.combo.Window()->height(), 30);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);
}

TEST_F(Combo, FocusLeavingTheCanvasClosesTheListWithoutChoosing) {
    ComboWindow w(10, 100);
    QLineEdit other(&w.top);
    other.setGeometry(500, 500, 100, 24);
    other.show();
    w.combo.SetItemsText(Lines(3));
    int chosen = 0;
    w.combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    w.top.activateWindow();
    w.combo.ViewCanvas.SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.combo.f.HasFocus == 1; }));
    w.combo.ToggleList();
    // A hovered row is set before the focus leaves, so the test would catch a close that chose it.
    w.combo.f.HoverRow = 1;
    other.setFocus();
    // The focus moving to another control closes the list and clears HasFocus without choosing row
    // 1.
    EXPECT_TRUE(WaitUntil([&] { return w.combo.f.ListOpen == 0; }));
    EXPECT_EQ(w.combo.f.HasFocus, 0);
    EXPECT_EQ(w.combo.Window()->height(), 30);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);
}

TEST_F(Combo, ColourRowZeroOpensTheChooserAndCancelReselectsTheCurrentColour) {
    ComboWindow w(10, 100);
    w.combo.f.ColourMode = 1;
    w.combo.SetItemsText(QStringLiteral("其他颜色...|0\r\n红|255\r\n绿|65280"));
    w.combo.SelectByValue(65280);
    ASSERT_EQ(w.combo.GetSelectedIndex(), 2);
    int colourChosen = 0, selecting = 0;
    w.combo.ColourChosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++colourChosen, 0; });
    w.combo.Selecting.Bind([&](rg_VelmarZuGeKuang1&, QString&) { return ++selecting, 0; });

    // The chooser is cancelled as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    closer.start(20);
    w.combo.ToggleList();
    // Closing the list over row 0 selects it and opens the colour chooser.
    w.combo.f.HoverRow = 0;
    w.combo.ToggleList();
    EXPECT_EQ(selecting, 1); // row 0 was selected before the chooser opened
    // Cancelling the chooser reselects the current colour's row, 2, without raising ColourChosen.
    EXPECT_EQ(w.combo.GetSelectedIndex(), 2);
    EXPECT_EQ(w.combo.f.CurrentColour, 65280);
    EXPECT_EQ(colourChosen, 0);

    // A colour row chooses its colour.
    w.combo.ToggleList();
    w.combo.f.HoverRow = 1;
    // Closing over a colour row takes that row's colour and raises ColourChosen.
    w.combo.ToggleList();
    EXPECT_EQ(w.combo.f.CurrentColour, 255);
    EXPECT_EQ(colourChosen, 1);

    // A colour completed in the chooser (Enter in its decimal edit) is taken.
    QObject::disconnect(&closer, nullptr, nullptr, nullptr);
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        // The test takes the third line edit of the pop-up as the chooser's decimal edit.
        const QList<QLineEdit*> edits = popup->findChildren<QLineEdit*>();
        ASSERT_GE(edits.size(), 3);
        edits[2]->setText(QStringLiteral("65280")); // decimal 0x00FF00: green
        QTest::keyClick(edits[2], Qt::Key_Return);
    });
    w.combo.ToggleList();
    w.combo.f.HoverRow = 0;
    w.combo.ToggleList();
    // The colour completed in the chooser becomes the current colour and selects its matching row
    // 2.
    EXPECT_EQ(w.combo.f.CurrentColour, 0x00FF00);
    EXPECT_EQ(w.combo.GetSelectedIndex(), 2);
    EXPECT_EQ(colourChosen, 2);
}

// ---- painting ------------------------------------------------------------------------------

TEST_F(Combo, BodyAndDropButtonColours) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.BodyHeight = 30;
    combo.f.TextHeight = 20;
    // PaintInto draws into any image, so no window is needed.
    QImage img(300, 30, QImage::Format_ARGB32_Premultiplied);
    combo.PaintInto(img);
    // The button starts at 300 − 3 − 7 = 290.
    EXPECT_EQ(combo.GetButtonLeft(), 290);
    EXPECT_EQ(img.pixel(0, 0), painting::Rgb(0xAD9EB1));
    EXPECT_EQ(img.pixel(299, 29), painting::Rgb(0xAD9EB1));
    EXPECT_EQ(img.pixel(3, 15), painting::Rgb(0xECECEC));
    // Three squares of b/4 = 7 pixels, one apart, centred: from y 3, 11 and 19.
    for (int top : {3, 11, 19}) {
        EXPECT_EQ(img.pixel(290, top), painting::Rgb(0xAD9EB1)) << top;
        EXPECT_EQ(img.pixel(293, top + 3), painting::Rgb(0xFFF2FA)) << top;
        EXPECT_EQ(img.pixel(296, top + 6), painting::Rgb(0xAD9EB1)) << top;
    }
    EXPECT_EQ(img.pixel(293, 10), painting::Rgb(0xECECEC)); // the gap
    combo.f.MouseOver = 1;
    combo.f.MouseOverButton = 1;
    combo.PaintInto(img);
    // With the mouse over, the frame changes to the highlight colour and the button squares change
    // too.
    EXPECT_EQ(img.pixel(0, 0), painting::Rgb(0xFF8800));
    EXPECT_EQ(img.pixel(290, 3), painting::Rgb(0xF9B7B7));
    EXPECT_EQ(img.pixel(293, 6), painting::Rgb(0x1981F4));
    // NoButton hides the squares, leaving the body colour where they were.
    combo.f.NoButton = 1;
    combo.PaintInto(img);
    EXPECT_EQ(img.pixel(293, 6), painting::Rgb(0xECECEC));
}

TEST_F(Combo, OpenListRowsSeparatorsAndHover) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.BodyHeight = 30;
    combo.f.TextHeight = 20;
    combo.f.ListOpen = 1;
    combo.f.ListHeight = 80;
    combo.SetItemsText(QStringLiteral("abc\r\n[-]\r\nxyz"));
    QImage img(300, 110, QImage::Format_ARGB32_Premultiplied);
    combo.PaintInto(img);
    // Separator: a grey line across the middle of row 1, 2p in from both sides.
    const int lineY = 5 + 30 + 25 + 12;
    EXPECT_EQ(img.pixel(150, lineY), painting::Rgb(0xC0C0C0));
    EXPECT_EQ(img.pixel(10, lineY), painting::Rgb(0xC0C0C0));
    EXPECT_EQ(img.pixel(289, lineY), painting::Rgb(0xC0C0C0));
    EXPECT_EQ(img.pixel(9, lineY), painting::Rgb(0xFFFFFF));
    EXPECT_EQ(img.pixel(290, lineY), painting::Rgb(0xFFFFFF));
    EXPECT_EQ(img.pixel(150, lineY + 1), painting::Rgb(0xFFFFFF));
    // The list's frame is grey on its left edge.
    EXPECT_EQ(img.pixel(0, 60), painting::Rgb(0xC0C0C0)); // list frame
    // Row 0 in black until hovered, then red.
    const QRect row0(5, 35, 100, 25);
    EXPECT_GT(CountPixels(img, row0, painting::Rgb(0)), 0);
    EXPECT_EQ(CountPixels(img, row0, painting::Rgb(0x0000FF)), 0);
    // The hovered row is drawn with the same colour value used for red text elsewhere in these
    // tests.
    combo.f.HoverRow = 0;
    combo.PaintInto(img);
    EXPECT_GT(CountPixels(img, row0, painting::Rgb(0x0000FF)), 0);
    EXPECT_EQ(CountPixels(img, row0, painting::Rgb(0)), 0);

    // Upward: the list above, the body at the bottom.
    combo.f.DropUpward = 1;
    combo.PaintInto(img);
    EXPECT_EQ(img.pixel(0, 80), painting::Rgb(0xAD9EB1));
    EXPECT_EQ(img.pixel(150, 5 + 25 + 12), painting::Rgb(0xC0C0C0));
}

TEST_F(Combo, LongHoveredRowShowsItsTextAsTooltip) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.BodyHeight = 30;
    combo.f.TextHeight = 20;
    combo.f.ListOpen = 1;
    combo.f.ListHeight = 55;
    combo.SetTooltipText(QStringLiteral("own tip"));
    // Sixty W characters are wider than the 200-pixel list, so the row text is clipped.
    const QString longText = QString(60, QLatin1Char('W'));
    combo.SetItemsText(QStringLiteral("short\r\n") + longText);
    QImage img(200, 85, QImage::Format_ARGB32_Premultiplied);
    combo.f.HoverRow = 1;
    combo.PaintInto(img);
    // Painting a hovered row whose text does not fit shows its whole text as the tooltip.
    EXPECT_EQ(combo.CanvasTooltip(), longText);
    combo.f.HoverRow = 0;
    combo.PaintInto(img);
    // The combo's own tooltip comes back when the hovered row fits or nothing is hovered.
    EXPECT_EQ(combo.CanvasTooltip(), QStringLiteral("own tip"));
    combo.f.HoverRow = 1;
    combo.PaintInto(img);
    combo.f.HoverRow = -1;
    combo.PaintInto(img);
    EXPECT_EQ(combo.CanvasTooltip(), QStringLiteral("own tip"));
}

TEST_F(Combo, ColourSwatchTextContrasts) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.BodyHeight = 30;
    combo.f.TextHeight = 20;
    combo.f.ColourMode = 1;
    combo.f.ListOpen = 1;
    combo.f.ListHeight = 55;
    combo.SetItemsText(QStringLiteral("黑色|0\r\n黄色|65535"));
    QImage img(300, 85, QImage::Format_ARGB32_Premultiplied);
    combo.PaintInto(img);
    // Row 0: swatch from (5, 37) to (295, 57).
    EXPECT_EQ(img.pixel(5, 37), painting::Rgb(0x999999));
    EXPECT_EQ(img.pixel(6, 40), painting::Rgb(0x000000));
    EXPECT_EQ(img.pixel(294, 56), painting::Rgb(0x999999));
    const QRect text0(8, 38, 60, 18);
    // Black gets white text for contrast.
    EXPECT_GT(CountPixels(img, text0, painting::Rgb(0xFFFFFF)), 0);
    // Row 1: a yellow swatch with black text.
    EXPECT_EQ(img.pixel(6, 65), painting::Rgb(0x00FFFF));
    const QRect text1(8, 63, 60, 18);
    EXPECT_GT(CountPixels(img, text1, painting::Rgb(0)), 0);
    EXPECT_EQ(CountPixels(img, text1, painting::Rgb(0xFFFFFF)), 0);
}

TEST_F(Combo, RowNumbersSkipSeparatorsAndPadWithZeros) {
    QList<rg_VelmarXiangMu> items;
    for (int i = 0; i < 13; ++i)
        items.append({i == 5 ? QStringLiteral("[-]") : QStringLiteral("x")});
    const QList<int> numbers = ComboRowNumbers(items);
    EXPECT_EQ(numbers[4], 5);
    // The separator is numbered 0 and not counted, so the items after it keep consecutive numbers.
    EXPECT_EQ(numbers[5], 0);
    EXPECT_EQ(numbers[6], 6);
    EXPECT_EQ(numbers[12], 12);
    // With 12 as the highest number, padding gives two digits; with 9 it gives one; a 0 gives no
    // text.
    EXPECT_EQ(ComboRowNumberText(1, 12, true), QStringLiteral("01."));
    EXPECT_EQ(ComboRowNumberText(12, 12, true), QStringLiteral("12."));
    EXPECT_EQ(ComboRowNumberText(1, 12, false), QStringLiteral("1."));
    EXPECT_EQ(ComboRowNumberText(7, 9, true), QStringLiteral("7."));
    EXPECT_EQ(ComboRowNumberText(0, 12, true), QString());
}

TEST_F(Combo, ZeroRowHeightNeitherDividesNorShowsRows) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.Padding = 0;
    combo.f.TextHeight = 0;
    combo.f.ListHeight = 100;
    combo.f.BodyHeight = 20;
    combo.SetItemsText(Lines(3));
    // A zero row height gives zero visible rows rather than a division by zero.
    EXPECT_EQ(combo.GetRowHeight(), 0);
    EXPECT_EQ(combo.GetVisibleRows(), 0);
    // No hover row can be found when rows have no height.
    combo.OnCanvasMouseMove(103, 5, 50, 0);
    EXPECT_EQ(combo.f.HoverRow, -1);
}

TEST_F(Combo, FieldsStreamInOrderAndShortReadsFail) {
    rg_VelmarZuGeKuang1 combo;
    combo.f.Caption = QStringLiteral("名称");
    combo.f.ColourMode = 1;
    combo.f.SavedBounds = {1, 2, 3, 4};
    combo.AddItem(QStringLiteral("a"), 2, QStringLiteral("组"));
    // The separator line makes "#" the separator, and "x#7#1" gives text "x", value 7.
    combo.SetItemsText(QStringLiteral("{参数分隔符}#\r\nx#7#1"));
    combo.f.Items[0].Style = 3;
    CObjectStream out;
    combo.f.SaveToStream(out);
    CObjectStream in(out.Bytes());
    ComboFields back;
    back.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    // The whole stream is read, none of it left over.
    EXPECT_EQ(in.Position(), out.Bytes().size());
    EXPECT_EQ(back.Items, combo.f.Items);
    EXPECT_EQ(back.Caption, combo.f.Caption);
    EXPECT_EQ(back.ParamSeparator, QStringLiteral("#"));
    EXPECT_EQ(back.SavedBounds, combo.f.SavedBounds);
    EXPECT_EQ(back.ItemFont, combo.f.ItemFont);
    EXPECT_EQ(back.HasFocus, combo.f.HasFocus);
    // The stream cut by 2 bytes fails with status -3.
    CObjectStream cut(out.Bytes().left(out.Bytes().size() - 2));
    ComboFields partial;
    partial.LoadFromStream(cut);
    EXPECT_EQ(cut.Status(), -3);

    rg_VelmarZuGeKuang1 copy;
    combo.SelectIndex(0);
    // CopyFieldsFrom copies the fields and shows the selected item's text in the copy's edit box.
    copy.CopyFieldsFrom(combo);
    EXPECT_EQ(copy.f.Items, combo.f.Items);
    EXPECT_EQ(copy.EditBox.Text(), QStringLiteral("x"));
    EXPECT_FALSE(copy.IsEqual(combo)); // components equal only themselves
}

TEST_F(Combo, TooltipCarriesTheModeHints) {
    struct Case {
        int urlMode, colourMode;
        QString text, tip;
    };
    const QString url = QStringLiteral("右击可以打开网址");
    const QString colour = QStringLiteral("如果需要定位上次颜色，按住Ctrl键再弹出列表");
    // The hints follow the mode: URL mode 1 adds its hint in brackets after the tip, mode 2 gives
    // the hint alone, and colour mode adds its hint after "。", or alone when the tip is empty.
    const Case cases[] = {
        {0, 0, QStringLiteral("提示"), QStringLiteral("提示")},
        {1, 0, QStringLiteral("提示"), QStringLiteral("提示（") + url + QStringLiteral("）")},
        {2, 0, QString(), url},
        {0, 1, QStringLiteral("提示"), QStringLiteral("提示。") + colour},
        {0, 1, QString(), colour},
        {1, 1, QString(), url + colour},
    };
    for (const Case& c : cases) {
        rg_VelmarZuGeKuang1 combo;
        combo.f.UrlMode = c.urlMode;
        combo.f.ColourMode = c.colourMode;
        combo.SetTooltipText(c.text);
        EXPECT_EQ(combo.CanvasTooltip(), c.tip) << c.urlMode << c.colourMode;
        // The combo keeps the tooltip text it was given, apart from the hints.
        EXPECT_EQ(combo.f.TooltipText, c.text);
    }
}

TEST_F(Combo, RowTextColours) {
    struct Case {
        int style;
        bool greyAll, hovered;
        int32_t colour;
    };
    // Style 1 or GreyAll gives grey whether hovered or not; a style above 1 is a text colour used
    // even when hovered; style 0 is black, or the hover colour; and a negative style counts as 0.
    const Case cases[] = {
        {0, false, false, 0},       {0, false, true, 0x0000FF},        {1, false, false, 0x808080},
        {1, false, true, 0x808080}, {0x00A000, false, true, 0x00A000}, {0, true, true, 0x808080},
        {-5, false, false, 0},
    };
    for (const Case& c : cases) {
        rg_VelmarZuGeKuang1 combo;
        combo.f.BodyHeight = 30;
        combo.f.TextHeight = 20;
        combo.f.ListOpen = 1;
        combo.f.ListHeight = 30;
        combo.f.GreyAll = c.greyAll ? 1 : 0;
        // The fifth field of the item line is its style.
        combo.SetItemsText(QStringLiteral("MMMM||||") + QString::number(c.style));
        combo.f.HoverRow = c.hovered ? 0 : -1;
        QImage img(300, 60, QImage::Format_ARGB32_Premultiplied);
        combo.PaintInto(img);
        EXPECT_GT(CountPixels(img, QRect(5, 35, 100, 24), painting::Rgb(c.colour)), 0)
            << c.style << " " << c.greyAll << " " << c.hovered;
    }
    // The body asks its owner for the text colour when told to.
    rg_VelmarZuGeKuang1 combo;
    combo.f.BodyHeight = 30;
    combo.f.TextHeight = 20;
    combo.f.AskTextColour = 1;
    combo.SetItemsText(QStringLiteral("MMMM"));
    combo.SelectIndex(0);
    int asked = -1;
    // With AskTextColour set, BodyTextColour is asked with the current text colour (0 here) and
    // its return is used.
    combo.BodyTextColour.Bind([&](rg_VelmarZuGeKuang1&, int current) {
        asked = current;
        return 0x00A000;
    });
    QImage img(300, 30, QImage::Format_ARGB32_Premultiplied);
    combo.PaintInto(img);
    EXPECT_EQ(asked, 0);
    EXPECT_GT(CountPixels(img, QRect(5, 2, 100, 26), painting::Rgb(0x00A000)), 0);
}

TEST_F(Combo, CaptionIconsAndTheEditBoxShareTheBody) {
    const QByteArray square =
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
        "<rect width='10' height='10' fill='#ff0000'/></svg>";
    // The loader serves a red square for id 511 and nothing for any other id.
    SetSvgResourceLoader([&](int id) { return id == 511 ? square : QByteArray(); });
    ResetSvgIconCacheForTesting();
    QWidget top;
    top.resize(600, 400);
    rg_VelmarZuGeKuang1 combo;
    combo.f.Mode = 1;
    // Before the window exists, the icon id is stored and nothing is rendered.
    combo.SetItemIcon(511, 0); // before the window: stored only
    EXPECT_TRUE(combo.f.Pictures.Images[0].isNull());
    combo.SetCaption(QStringLiteral("名称"));
    combo.CreateInContainer(&top, 10, 10, 400, 30);
    top.show();
    ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
    const int th = combo.f.TextHeight;
    // Creating the window renders the icon as a square of the text height.
    EXPECT_EQ(combo.f.Pictures.Images[0].size(), QSize(th, th)); // rendered at creation
    EXPECT_EQ(combo.f.CaptionWidth, painting::Width(DefaultFontText(), QStringLiteral("名称")));
    combo.SetItemsText(QStringLiteral("甲\r\n乙"));
    combo.SelectIndex(0);
    int changed = 0, keys = 0;
    combo.TextChanged.Bind([&](rg_VelmarZuGeKuang1&) { return ++changed, 0; });
    combo.KeyDown.Bind([&](rg_VelmarZuGeKuang1&, int key, int) { return keys = key, 0; });

    // x0 = icon column (MaxWidth + 2p) + caption (width + p); the edit box follows it.
    const int x0 = th + 10 + combo.f.CaptionWidth + 5;
    const int buttonLeft = 400 - 3 - 7;
    // The edit box starts one past x0 and ends 3 before the button, and is 1 pixel in at the top
    // and bottom of the 30-pixel body.
    EXPECT_EQ(combo.EditBox.WindowRect(), QRect(x0 + 1, 1, buttonLeft - 3 - x0 - 1, 28));
    EXPECT_FALSE(combo.EditBox.Widget()->isHidden());
    const QImage& pic = combo.DrawCanvasPicture();
    // A line in the frame colour separates the caption from the edit box.
    EXPECT_EQ(pic.pixel(x0, 15), painting::Rgb(0xAD9EB1)); // line after the caption
    // Inside the icon's area, 2 pixels in, the pixel has the same colour value used for red
    // elsewhere in these tests.
    EXPECT_EQ(pic.pixel(5 + 1 + 2, 1 + (30 - th) / 2 + 2), painting::Rgb(0x0000FF)); // the icon

    QTest::keyClicks(combo.EditBox.Widget(), QStringLiteral("x"));
    // Typing raises TextChanged once, and KeyDown sees the virtual key 'X'.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(keys, 'X');
    combo.f.Mode = 2;
    combo.SelectIndex(1);
    // In mode 2 the edit box is hidden and selecting does not raise TextChanged.
    EXPECT_EQ(changed, 1); // only the editable mode 1 reports changes
    EXPECT_TRUE(combo.EditBox.Widget()->isHidden());
    // The loader and the icon cache are reset so later tests do not see this test's icon.
    SetSvgResourceLoader(nullptr);
    ResetSvgIconCacheForTesting();
}

TEST_F(Combo, DoubleClickClosesTheListAndIsReported) {
    ComboWindow w(10, 100);
    w.combo.SetItemsText(Lines(3));
    int doubles = 0;
    w.combo.DoubleClicked.Bind([&](rg_VelmarZuGeKuang1&) { return ++doubles, 0; });
    QTest::mouseDClick(w.View(), Qt::LeftButton, {}, QPoint(295, 15));
    // A real double click ends with a release; without it the test library keeps the
    // button down for every later test.
    QTest::mouseRelease(w.View(), Qt::LeftButton, {}, QPoint(295, 15));
    // The press of the double click, on the button, opened the list, and the double click closed
    // it.
    EXPECT_EQ(w.combo.f.ListOpen, 0); // opened by the first click, closed by the double click
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(w.combo.GetSelectedIndex(), -1);
}

// ---- on a real X display ------------------------------------------------------------------

// Real clicks open the list, choose a row, and a press elsewhere closes it; a nested combo's
// list reaches beyond its parent and takes clicks there.
TEST(ComboList, RealClicksOpenChooseAndCloseOutsideOnX11) {
    // These tests need real input from an X server, so they are skipped elsewhere.
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    SetDpiScale(1.0);
    SetDpiScale(1.0);
    QWidget top;
    top.resize(600, 400);
    QWidget other(&top);
    other.setGeometry(450, 300, 100, 50);
    QWidget nested(&top);
    nested.setGeometry(330, 20, 120, 60);
    // A top-level combo and an inner combo in a 60-pixel-high container.
    rg_VelmarZuGeKuang1 combo, inner;
    combo.CreateInContainer(&top, 20, 20, 300, 30);
    inner.CreateInContainer(&nested, 5, 5, 110, 30);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    combo.SetItemsText(Lines(5));
    inner.SetItemsText(Lines(6));
    int chosen = 0, innerChosen = 0, closed = 0;
    combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    inner.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++innerChosen, 0; });
    inner.ListClosed.Bind([&](rg_VelmarZuGeKuang1&) { return ++closed, 0; });

    // Maps a point in a combo's window to the screen for real input.
    const auto at = [](rg_VelmarZuGeKuang1& c, int x, int y) {
        return c.Window()->mapToGlobal(QPoint(x, y));
    };
    // The middle of a row in the open list: body 30, half the padding 2, then whole rows.
    const auto rowY = [](rg_VelmarZuGeKuang1& c, int row) {
        return 30 + 2 + c.GetRowHeight() * row + c.GetRowHeight() / 2;
    };
    // A real click on the drop button opens the list.
    ASSERT_TRUE(testsupport::XdotoolClickAt(at(combo, 295, 15)));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 1; }));
    // Moving to row 2 first lets the hover follow the mouse before the click.
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(at(combo, 60, rowY(combo, 2))));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.HoverRow == 2; }));
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 0 && chosen == 1; }));
    EXPECT_EQ(combo.GetSelectedIndex(), 2);

    ASSERT_TRUE(testsupport::XdotoolClickAt(at(combo, 295, 15)));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 1; }));
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(other.mapToGlobal(QPoint(50, 25))));
    // The poll is running once the mouse is over the other widget, so the click there is noticed.
    ASSERT_TRUE(WaitUntil([&] { return combo.PollTimerInterval() == 50; }));
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 0; }, 1000));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(combo.Window()->height(), 30);

    // The nested combo's list hangs below its 60-pixel parent; its fifth row lies outside.
    ASSERT_TRUE(testsupport::XdotoolClickAt(at(inner, 105, 15)));
    ASSERT_TRUE(WaitUntil([&] { return inner.f.ListOpen == 1; }));
    EXPECT_EQ(inner.Window()->parentWidget(), &top);
    const QPoint row4 = at(inner, 40, rowY(inner, 4));
    // Row 4 lies outside the 60-pixel container, so this checks that the lifted list still takes
    // clicks there.
    EXPECT_FALSE(nested.rect().contains(nested.mapFromGlobal(row4)));
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(row4));
    ASSERT_TRUE(WaitUntil([&] { return inner.f.HoverRow == 4; }));
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitUntil([&] { return inner.f.ListOpen == 0 && innerChosen == 1; }));
    EXPECT_EQ(inner.GetSelectedIndex(), 4);
    // After choosing, the combo is back in its container and ListClosed has fired once.
    EXPECT_EQ(inner.Window()->parentWidget(), &nested);
    EXPECT_EQ(closed, 1);

    // A real double click on the drop button opens and closes the list again.
    int doubles = 0;
    combo.DoubleClicked.Bind([&](rg_VelmarZuGeKuang1&) { return ++doubles, 0; });
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(at(combo, 295, 15)));
    // Two real clicks 80 ms apart make a double click on the button.
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
                                      QStringLiteral("2"), QStringLiteral("--delay"),
                                      QStringLiteral("80"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitUntil([&] { return doubles == 1; }));
    // The double click leaves the list closed and the body at 30 pixels.
    EXPECT_EQ(combo.f.ListOpen, 0);
    EXPECT_EQ(combo.Window()->height(), 30);
}

// A list left open when its window went opens in the next window with one real click, with
// its scroll bar, and takes the wheel and a row there.
TEST(ComboList, OpensWholeInTheNextWindowAfterItsWindowWentOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    SetDpiScale(1.0);
    SetDpiScale(1.0);
    const auto at = [](rg_VelmarZuGeKuang1& c, int x, int y) {
        return c.Window()->mapToGlobal(QPoint(x, y));
    };
    rg_VelmarZuGeKuang1 combo;
    int chosen = 0;
    combo.Chosen.Bind([&](rg_VelmarZuGeKuang1&) { return ++chosen, 0; });
    auto first = std::make_unique<QWidget>();
    first->resize(600, 400);
    combo.CreateInContainer(first.get(), 20, 20, 300, 30);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    combo.SetItemsText(Lines(40));
    combo.ToggleList();
    ASSERT_EQ(combo.f.ListOpen, 1);
    // Destroying the first window while the list is open closes it in the fields.
    first.reset();
    EXPECT_EQ(combo.f.ListOpen, 0);

    QWidget second;
    second.resize(600, 400);
    combo.CreateInContainer(&second, 20, 20, 300, 30);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(combo.Window()->height(), 30);
    // One real click on the button in the new window opens the full list.
    ASSERT_TRUE(testsupport::XdotoolClickAt(at(combo, 295, 15)));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 1; }));
    rg_VelmarGunDongTiao1* bar = combo.ScrollBarRef();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->HasWindow());
    EXPECT_TRUE(bar->Window()->isVisible());
    const int rowH = combo.GetRowHeight();
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(at(combo, 60, 30 + 2 + rowH * 2 + rowH / 2)));
    // X button 5 is a wheel step down, which scrolls the list to top row 1.
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.TopRow == 1; }));
    // A 2-pixel move makes the hover update after the scroll, so visible row 2 is now item 3.
    ASSERT_TRUE(testsupport::XdotoolMoveAndWait(at(combo, 62, 30 + 2 + rowH * 2 + rowH / 2)));
    ASSERT_TRUE(WaitUntil([&] { return combo.f.HoverRow == 3; }));
    ASSERT_TRUE(testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(WaitUntil([&] { return combo.f.ListOpen == 0 && chosen == 1; }));
    // The click chooses item 3, the row under the mouse after the scroll.
    EXPECT_EQ(combo.GetSelectedIndex(), 3);
}
