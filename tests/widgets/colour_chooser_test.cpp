/*
 * Tests for the colour chooser window: its number, hex, decimal, RGB and ESL edits and labels, its
 * palette of cells, its pop-up placement and its field streaming. Most tests use the Chooser
 * fixture, which shows a chooser window directly and resets it to black. The tests then drive the
 * chooser in one of two ways: by setting edit texts and raising key or mouse events on its
 * components, or by calling its handlers (DrawPalette, OnPaletteRightUp, PasteColourText,
 * CopyColourText) with cell coordinates from CellRect. Completion is checked through ResultColour
 * and HasWindow(), and clipboard traffic through Platform(). The pop-up tests cope with PopUpAt
 * blocking until the pop-up closes: a timer or a real X input closes it from inside that wait.
 */
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/colour_conversions.h"
#include "framework/base/platform_services.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"
#include "support/gui_xdotool.h"
#include "support/stream_checks.h"
#include "support/wait_until.h"
#include "widgets/colour_chooser.h"

using testsupport::WaitUntil;

namespace {

// The swatch's resting text when nothing is pinned and no tip is showing; tests wait for it to
// return after a tip or a copy notice times out.
const QString kStatus = QStringLiteral("当前颜色 (右击下面色格可钉住数值不动)");

// A chooser whose window is created and shown (not through PopUpAt, which waits), laid out
// at its default size.
class Chooser : public ::testing::Test {
protected:
    // Each test starts from a shown, laid-out chooser at DPI scale 1 holding black with an
    // up-to-date status line.
    void SetUp() override {
        SetDpiScale(1.0);
        SetDpiScale(1.0);
        ASSERT_TRUE(c.Create(nullptr));
        c.Widget()->show();
        // Gap stays 0 until the window has been laid out, and CellRect depends on that layout, so
        // no test may read cell positions before this wait succeeds.
        ASSERT_TRUE(WaitUntil([&] { return c.Gap != 0; }));
        QList<int> none;
        // An empty HSL list with a plain colour number sets the colour from the number alone.
        c.SetColour(none, 0x000000, 0);
        c.UpdateStatusLine();
    }
    // Reads the hex edit, the text most of these tests use to check the colour every notation
    // ended up with.
    QString Hex() const { return c.HexEdit.Text(); }
    QString Decimal() const { return c.DecimalEdit.Text(); }
    // Joins the three channel edits as "r,g,b" so one comparison checks all of them, in the same
    // form the paste cases use.
    QString Rgb() const {
        return c.RedEdit.Text() + QLatin1Char(',') + c.GreenEdit.Text() + QLatin1Char(',') +
               c.BlueEdit.Text();
    }
    // Used as a mouse position on the palette view, so hover and clicks land inside a cell and not
    // in the gap around it.
    QPoint CellCentre(int row, int column) const { return c.CellRect(row, column).center(); }
    rg_VelmarYanSeXuanZeChuangKouLei c;
};

// Converts an HSL triple on the chooser's scale to its hex text, so palette expectations follow
// the same conversion the chooser shows.
QString HexOfHsl(const QList<int>& hsl) {
    return ColorToHexText(HslToRgb(hsl[0], hsl[1], hsl[2]));
}

} // namespace

TEST_F(Chooser, EveryEditKeepsTheOthersInStep) {
    struct Case {
        // A pointer to member lets one table drive every edit through the same (c.*k.edit).SetText
        // call.
        rg_edit_box rg_VelmarYanSeXuanZeChuangKouLei::*edit;
        QString text;
        QString hex, decimal, rgb;
        // The colour set before typing; the alpha case starts from 0x102030 so a result of 0
        // proves the old colour was replaced.
        uint32_t before = 0;
    };
    using C = rg_VelmarYanSeXuanZeChuangKouLei;
    // Worked case: red "300" wraps to 300 mod 256 = 44 = 0x2C, giving #2C0000 and decimal 44 ×
    // 65536 = 2883584; the decimal edit holds red in its high byte, which is why "255" typed there
    // is blue.
    const Case cases[] = {
        {&C::RedEdit, QStringLiteral("255"), QStringLiteral("#FF0000"), QStringLiteral("16711680"),
         QStringLiteral("255,0,0")},
        // Values wrap modulo 256; the edit typed in keeps its text.
        {&C::RedEdit, QStringLiteral("300"), QStringLiteral("#2C0000"), QStringLiteral("2883584"),
         QStringLiteral("300,0,0")},
        {&C::HexEdit, QStringLiteral("#00FF00"), QStringLiteral("#00FF00"), QStringLiteral("65280"),
         QStringLiteral("0,255,0")},
        {&C::DecimalEdit, QStringLiteral("255"), QStringLiteral("#0000FF"), QStringLiteral("255"),
         QStringLiteral("0,0,255")},
        // Colours stay 24-bit: an alpha pair and "-1" are plain colours.
        {&C::HexEdit, QStringLiteral("#00000080"), QStringLiteral("#00000080"), QStringLiteral("0"),
         QStringLiteral("0,0,0"), 0x102030},
        {&C::DecimalEdit, QStringLiteral("-1"), QStringLiteral("#FFFFFF"), QStringLiteral("-1"),
         QStringLiteral("255,255,255")},
        {&C::LightnessEdit, QStringLiteral("240"), QStringLiteral("#FFFFFF"),
         QStringLiteral("16777215"), QStringLiteral("255,255,255")},
    };
    for (const Case& k : cases) {
        QList<int> none;
        // Each case starts from its own colour, so no case depends on what the case before it left
        // behind.
        c.SetColour(none, k.before, 0);
        (c.*k.edit).SetText(k.text);
        // The typed text is streamed with each failure to name the case that broke.
        EXPECT_EQ(Hex(), k.hex) << k.text.toStdString();
        EXPECT_EQ(Decimal(), k.decimal) << k.text.toStdString();
        EXPECT_EQ(Rgb(), k.rgb) << k.text.toStdString();
    }
    // Hue 0, full saturation, half lightness is red.
    c.HueEdit.SetText(QStringLiteral("0"));
    // The HSL edits use a 0–240 scale: saturation 240 is full and lightness 120 is half, which is
    // why this gives pure red.
    c.SaturationEdit.SetText(QStringLiteral("240"));
    c.LightnessEdit.SetText(QStringLiteral("120"));
    EXPECT_EQ(Hex(), QStringLiteral("#FF0000"));
}

TEST_F(Chooser, ArrowKeysStepTheNumberEdits) {
    c.GreenEdit.SetText(QStringLiteral("7"));
    // The raised KeyDown returns the handler's result: 1 means the number edit consumed Up and
    // stepped 7 to 8, and the colour follows at once (green 8 is #000800).
    EXPECT_EQ(c.GreenEdit.KeyDown.Raise(&c.GreenEdit, vk::Up, 0), 1);
    EXPECT_EQ(c.GreenEdit.Text(), QStringLiteral("8"));
    EXPECT_EQ(Hex(), QStringLiteral("#000800"));
    c.RedEdit.SetText(QStringLiteral("0"));
    // Down at 0 leaves 0 rather than going negative or wrapping to 255.
    c.RedEdit.KeyDown.Raise(&c.RedEdit, vk::Down, 0); // stops at 0
    EXPECT_EQ(c.RedEdit.Text(), QStringLiteral("0"));
    // The hex edit takes no arrow stepping, so the key is passed on with 0.
    EXPECT_EQ(c.HexEdit.KeyDown.Raise(&c.HexEdit, vk::Up, 0), 0); // not a number edit
}

TEST_F(Chooser, LabelsPasteOnPressCopyOnRightReleaseAndTheSwatchCompletes) {
    Platform().SetClipboardText(QStringLiteral("RGB (10,20,30)"));
    // The paste happens on the press itself, so the colour is already 10,20,30 before any release
    // arrives.
    QTest::mousePress(c.RgbLabel.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Rgb(), QStringLiteral("10,20,30"));
    QTest::mouseRelease(c.RgbLabel.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    // Releasing a label does not close the window; only the swatch completes.
    EXPECT_TRUE(c.HasWindow()); // only the swatch completes
    // The clipboard is emptied first so the next check sees only what the right click copied.
    Platform().SetClipboardText(QString());
    // A right click on the hex label copies the current colour as hex: 10,20,30 becomes #0A141E.
    QTest::mouseClick(c.HexLabel.Widget(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("#0A141E"));
    // ResultColour holds red in its low byte, so 10,20,30 completes as 0x1E140A, the reverse of
    // the hex text.
    QTest::mouseClick(c.Swatch.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.ResultColour, 0x1E140A);
    EXPECT_FALSE(c.HasWindow());
}

TEST_F(Chooser, CompletingFromTheDecimalEditNeverGivesNoChoice) {
    // "-1" in the decimal edit is read as white, so completion yields 0xFFFFFF and never the -1
    // that means cancelled.
    c.DecimalEdit.SetText(QStringLiteral("-1"));
    c.CompleteFromDecimal();
    EXPECT_EQ(c.ResultColour, 0xFFFFFF);
    EXPECT_FALSE(c.HasWindow());
}

TEST_F(Chooser, EnterInAnEditCompletes) {
    c.RedEdit.SetText(QStringLiteral("1"));
    // The edit must wrap a QLineEdit, the widget Return would come from in real use.
    auto* edit = qobject_cast<QLineEdit*>(c.GreenEdit.Widget());
    ASSERT_NE(edit, nullptr);
    // Return completes with the current colour: red 1 alone gives ResultColour 0x000001.
    c.GreenEdit.KeyDown.Raise(&c.GreenEdit, vk::Return, 0);
    EXPECT_EQ(c.ResultColour, 0x000001);
    EXPECT_FALSE(c.HasWindow());
}

TEST_F(Chooser, PastedColourTexts) {
    struct Case {
        QString clip;
        QString rgb;
    };
    // Each accepted form: with or without the "RGB" prefix, the brackets or spaces around the
    // numbers.
    const Case cases[] = {
        {QStringLiteral("RGB (1, 2, 3)"), QStringLiteral("1,2,3")},
        {QStringLiteral("(1,2,3)"), QStringLiteral("1,2,3")},
        {QStringLiteral("1,2,3"), QStringLiteral("1,2,3")},
        {QStringLiteral(" 9 ,2,3"), QStringLiteral("9,2,3")}, // the blue value unchanged
    };
    for (const Case& k : cases) {
        Platform().SetClipboardText(k.clip);
        // The label passed picks the notation the clipboard text is parsed in.
        c.PasteColourText(&c.RgbLabel);
        EXPECT_EQ(Rgb(), k.rgb) << k.clip.toStdString();
    }
    // The last case leaves 9,2,3, written in hex as #090203.
    EXPECT_EQ(Hex(), QStringLiteral("#090203"));

    // ESL hue 0, saturation 240, lightness 120 is full red on the 0–240 scale.
    Platform().SetClipboardText(QStringLiteral("ESL (0,240,120)"));
    c.PasteColourText(&c.EslLabel);
    EXPECT_EQ(Hex(), QStringLiteral("#FF0000"));
    Platform().SetClipboardText(QStringLiteral("#00FF00"));
    c.PasteColourText(&c.HexLabel);
    EXPECT_EQ(Rgb(), QStringLiteral("0,255,0"));
    Platform().SetClipboardText(QStringLiteral("255"));
    // Decimal 255 has its value in the low byte, which the decimal edit reads as blue.
    c.PasteColourText(&c.DecimalLabel);
    EXPECT_EQ(Rgb(), QStringLiteral("0,0,255"));
}

TEST_F(Chooser, BadPasteShowsTheFormatForASecond) {
    // Only two numbers: the paste is rejected and the colour stays the black SetUp left.
    Platform().SetClipboardText(QStringLiteral("1,2"));
    c.PasteColourText(&c.RgbLabel);
    EXPECT_EQ(Rgb(), QStringLiteral("0,0,0"));
    // On a bad paste the swatch shows the expected format in place of its status line.
    EXPECT_EQ(c.Swatch.Text(), QStringLiteral("你粘贴的RGB不合规，格式为 RGB (128,128,128)"));
    Platform().SetClipboardText(QString());
    // An empty clipboard is rejected the same way, and this second tip is raised while the first
    // is still up.
    c.PasteColourText(&c.EslLabel);
    EXPECT_EQ(c.Swatch.Text(), QStringLiteral("你粘贴的ESL不合规，格式为 ESL (128,240,120)"));
    // Two tips within the second: the status line still comes back.
    EXPECT_TRUE(WaitUntil([&] { return c.Swatch.Text() == kStatus; }, 3000));
    // The tip timer must be stopped once the status line is back, even after two overlapping tips.
    EXPECT_FALSE(c.TipTimer.IsRunning());
}

TEST_F(Chooser, CopiesInEachNotation) {
    c.RedEdit.SetText(QStringLiteral("1"));
    c.GreenEdit.SetText(QStringLiteral("2"));
    c.BlueEdit.SetText(QStringLiteral("3"));
    // CopyColourText writes the notation named by the label and puts a copied notice in the
    // swatch.
    c.CopyColourText(&c.RgbLabel);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("RGB (1,2,3)"));
    EXPECT_EQ(c.Swatch.Text(), QStringLiteral("已复制"));
    c.CopyColourText(&c.HexLabel);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("#010203"));
    c.CopyColourText(&c.DecimalLabel);
    // 1,2,3 copies as 66051 = 0x010203, with red in the high byte as in the decimal edit.
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("66051"));
    c.CopyColourText(&c.EslLabel);
    EXPECT_TRUE(Platform().ClipboardText().startsWith(QStringLiteral("ESL (")));

    c.DecimalEdit.SetText(QStringLiteral("16711680"));
    // CopyNumberText reverses the byte order: 16711680 (red in the high byte) copies as 255, and
    // the hex form below as 0x0000FF.
    c.CopyNumberText(&c.DecimalEdit);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("255"));
    EXPECT_EQ(c.Swatch.Text(), QStringLiteral("已复制Corvane颜色:255"));
    c.CopyNumberText(&c.HexEdit);
    EXPECT_EQ(Platform().ClipboardText(), QStringLiteral("0x0000FF"));
    // The copy notice is a timed tip, so the status line comes back within the wait.
    EXPECT_TRUE(WaitUntil([&] { return c.Swatch.Text() == kStatus; }, 3000));
}

TEST_F(Chooser, HoverShowsACellUntilPinned) {
    const QPoint a = CellCentre(3, 4), b = CellCentre(10, 10);
    // DrawPalette with a mouse position acts as a hover: it records the cell under it and shows
    // that cell's colour.
    c.DrawPalette(a.x(), a.y());
    EXPECT_EQ(c.HoverRow, 3);
    EXPECT_EQ(c.HoverColumn, 4);
    // CellHsl gives the HSL of a cell for a saturation, here the full 240 the chooser starts with.
    EXPECT_EQ(c.CurrentHsl, rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(3, 4, 240));
    EXPECT_EQ(Hex(), HexOfHsl(c.CurrentHsl));

    // A right release on the hovered cell pins its colour and changes the swatch text to say so.
    c.OnPaletteRightUp(a.x(), a.y());
    EXPECT_EQ(c.Pinned, 1);
    EXPECT_EQ(c.Swatch.Text(), QStringLiteral("当前颜色 (已钉.同色右击解钉.不同色右击再钉)"));
    // While pinned, a hover updates HoveredHsl only and leaves CurrentHsl on the pinned colour.
    c.DrawPalette(b.x(), b.y());
    EXPECT_EQ(c.HoveredHsl, rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(10, 10, 240));
    EXPECT_EQ(c.CurrentHsl, rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(3, 4, 240));
    // A right click on another colour pins that one; on the pinned colour it unpins.
    c.OnPaletteRightUp(b.x(), b.y());
    EXPECT_EQ(c.Pinned, 1);
    EXPECT_EQ(c.CurrentHsl, c.HoveredHsl);
    EXPECT_EQ(Hex(), HexOfHsl(c.HoveredHsl));
    // A second right click on the colour now pinned unpins it and restores the status line.
    c.OnPaletteRightUp(b.x(), b.y());
    EXPECT_EQ(c.Pinned, 0);
    EXPECT_EQ(c.Swatch.Text(), kStatus);
}

TEST_F(Chooser, TheHoveredCellIsDrawnLargerAndAClickTakesIt) {
    const QRect cell = c.CellRect(5, 5);
    const QPoint centre = cell.center();
    c.DrawPalette(centre.x(), centre.y());
    // The back buffer holds what was last drawn, so pixels can be checked without a screen grab.
    const QImage& pic = c.PaletteView.BackBuffer();
    // Half a gap left of the cell lies in the gap, which only the hovered cell's enlarged grey
    // frame reaches.
    const int half = c.Gap / 2;
    EXPECT_EQ(pic.pixel(cell.left() - half, centre.y()), ColorFromColorRef(0x999999).rgb());
    // The hovered HSL is copied before the click, because completing closes the window.
    const QList<int> hsl = c.HoveredHsl;
    // A left release over a cell completes with that cell's colour.
    c.PaletteView.LeftUp.Raise(&c.PaletteView, centre.x(), centre.y(), 0);
    EXPECT_EQ(c.ResultColour, int(HslToRgb(hsl[0], hsl[1], hsl[2])));
    EXPECT_FALSE(c.HasWindow());
}

TEST_F(Chooser, AClickBetweenCellsCompletesNothing) {
    // The left edge of a cell is outside its hit band, so this point falls between cells 0 and 1.
    const QRect next = c.CellRect(0, 1);
    c.DrawPalette(next.left(), next.center().y());
    // With no cell under the point, the hover is cleared to -1.
    EXPECT_EQ(c.HoverRow, -1);
    c.PaletteView.LeftUp.Raise(&c.PaletteView, next.left(), next.center().y(), 0);
    // A click between cells leaves ResultColour at -1 and the window open.
    EXPECT_EQ(c.ResultColour, -1);
    EXPECT_TRUE(c.HasWindow());
}

TEST_F(Chooser, AfterAResizeDrawingAndHoverUseTheNewCells) {
    const QRect before = c.CellRect(29, 29);
    // Resizing re-lays the palette asynchronously; the wait ends once cell 29,29 has moved.
    c.Widget()->resize(c.Widget()->size() + QSize(150, 90));
    ASSERT_TRUE(WaitUntil([&] { return c.CellRect(29, 29) != before; }));
    // The expected grid is built from the canvas client size and the same gap, so the chooser's
    // cells must match the plain grid arithmetic.
    const ColourPaletteGrid grid = ColourPaletteGrid::For(
        QSize(c.PaletteCanvas.ClientWidth(), c.PaletteCanvas.ClientHeight()), c.Gap);
    EXPECT_EQ(c.CellRect(29, 29), grid.Cell(29, 29));
    // The palette was drawn on the new cells...
    const QImage& pic = c.PaletteView.BackBuffer();
    // Three cells, corners and middle, are sampled at their centres against the colour CellHsl
    // gives them.
    for (auto [row, column] : {std::pair{0, 0}, {20, 3}, {29, 29}}) {
        const QList<int> hsl = rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(row, column, 240);
        EXPECT_EQ(pic.pixel(grid.Cell(row, column).center()),
                  ColorFromColorRef(HslToRgb(hsl[0], hsl[1], hsl[2])).rgb())
            << row << "," << column;
    }
    // ...and the hover finds them there.
    const QPoint last = grid.Cell(29, 29).center();
    // Hover after the resize must find the last cell at its new place, not its old one.
    c.DrawPalette(last.x(), last.y());
    EXPECT_EQ(c.HoverRow, 29);
    EXPECT_EQ(c.HoverColumn, 29);
}

TEST_F(Chooser, SaturationBarEndDrawsAGreyPalette) {
    const QSize size = c.Widget()->frameGeometry().size();
    // The palette picture is cached per window size; this one is cached after SetUp.
    EXPECT_TRUE(rg_VelmarYanSeXuanZeChuangKouLei::PaletteCached(size.width(), size.height()));
    // Position 241, the bar's end, gives saturation 0, and the palette is redrawn in greys.
    c.SaturationBar.SetPosition(241);
    EXPECT_EQ(c.Saturation, 0);
    EXPECT_TRUE(c.Swatch.Text().endsWith(QStringLiteral(" 饱和度0")));
    const QImage& pic = c.PaletteView.BackBuffer();
    // Each sampled cell must have equal red, green and blue channels.
    for (int row : {0, 7, 15}) {
        const QRgb p = pic.pixel(c.CellRect(row, 3).center());
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << row;
    }
    // The grey palette does not outlive the chooser.
    c.Close();
    // Close drops the cached grey palette for this size.
    EXPECT_FALSE(rg_VelmarYanSeXuanZeChuangKouLei::PaletteCached(size.width(), size.height()));
}

TEST_F(Chooser, LosingActivationCancels) {
    QEvent activate(QEvent::WindowActivate);
    // The window is activated first, so the deactivation below is a loss of activation, not a
    // window that was never active.
    QApplication::sendEvent(c.Widget(), &activate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(c.Widget(), &deactivate);
    // Losing activation closes the window as a cancel, leaving ResultColour at -1.
    EXPECT_FALSE(c.HasWindow());
    EXPECT_EQ(c.ResultColour, -1);
}

// A point is in a cell when left < x <= left + the fractional width and top <= y <= top +
// the fractional height; where two bands touch, the earlier row or column takes it.
TEST(PaletteGrid, CellsAndTheirHitBands) {
    using Index = ColourPaletteGrid::Index;
    struct Case {
        QSize client;
        int gap;
        QPoint at;
        Index want;
    };
    // With 360 pixels and gap 2, each column takes 12 pixels: cell 10 plus gap 2, with column j
    // starting at 12j + 1.
    const Case cases[] = {
        // 360 wide, gap 2: cells 10 wide, column j from 12j + 1.
        {{360, 360}, 2, {1, 1}, {}},       // a cell's left edge is not in it
        {{360, 360}, 2, {2, 1}, {0, 0}},   // its top edge is
        {{360, 360}, 2, {11, 11}, {0, 0}}, // right and bottom ends are in
        {{360, 360}, 2, {12, 5}, {}},      // between columns
        {{360, 360}, 2, {14, 13}, {1, 1}},
        {{360, 360}, 2, {5, 12}, {}}, // between rows
        {{360, 360}, 2, {359, 359}, {29, 29}},
        {{360, 360}, 2, {360, 5}, {}}, // beyond the last column
        {{360, 360}, 2, {-3, -3}, {}},
        // 317 x 200, no gap: cells 10.57 x 6.67 wide, drawn 10 x 6.
        {{317, 200}, 0, {20, 3}, {0, 1}}, // past the drawn cell, within its band
        {{317, 200}, 0, {21, 3}, {}},     // the next band starts after 21
        {{317, 200}, 0, {22, 3}, {0, 2}},
        {{317, 200}, 0, {5, 6}, {0, 0}}, // row 1 starts at 6 too: row 0 comes first
        {{317, 200}, 0, {5, 7}, {1, 0}},
        // A canvas too small for its gaps has no cells to hit.
        {{20, 20}, 2, {1, 1}, {}},
        {{20, 20}, 2, {10, 10}, {}},
    };
    for (const Case& c : cases) {
        // For builds the grid from a client size and a gap; CellAt returns an empty Index when the
        // point hits no cell.
        const ColourPaletteGrid g = ColourPaletteGrid::For(c.client, c.gap);
        const Index got = g.CellAt(c.at.x(), c.at.y());
        EXPECT_EQ(got, c.want) << c.client.width() << "x" << c.client.height() << " gap " << c.gap
                               << " at " << c.at.x() << "," << c.at.y() << ": " << got.row << ","
                               << got.column;
    }
    const ColourPaletteGrid g = ColourPaletteGrid::For({360, 360}, 2);
    // Cell(1, 2) at 360 with gap 2: left 12 × 2 + 1 = 25, top 12 × 1 + 1 = 13, size 10 × 10.
    EXPECT_EQ(g.Cell(1, 2), QRect(25, 13, 10, 10));
    // With no gap at 317 × 200, column 1 starts at 10 and row 2 at 13, and cells are drawn at
    // whole sizes 10 × 6.
    EXPECT_EQ(ColourPaletteGrid::For({317, 200}, 0).Cell(2, 1), QRect(10, 13, 10, 6));
}

TEST(ChooserPlacement, BesideTheAnchorAndOnItsScreen) {
    struct Case {
        QRect screen, anchor;
        QPoint at;
    };
    // The chooser's outer size used for every placement case.
    const QSize size(797, 490);
    const QRect fullHd(0, 0, 1920, 1080);
    // Worked cases: below the top-left anchor at (10, 40); near the bottom, 1000 − 490 = 510 above
    // and 1800 − 797 right-aligned; on 800 × 600, x is clamped to 800 − 797 = 3, and with no room
    // above or below, y is clamped to 600 − 490 = 110.
    const Case cases[] = {
        {fullHd, QRect(QPoint(10, 10), QPoint(109, 39)), QPoint(10, 40)},
        // Near the bottom-right corner: above it and right-aligned with it.
        {fullHd, QRect(QPoint(1700, 1000), QPoint(1799, 1029)), QPoint(1800 - 797, 510)},
        // Never past the screen's edges.
        {QRect(0, 0, 800, 600), QRect(QPoint(700, 550), QPoint(789, 579)), QPoint(0, 60)},
        {QRect(0, 0, 800, 600), QRect(QPoint(10, 200), QPoint(100, 229)), QPoint(3, 110)},
        // A second screen right of the first.
        {QRect(1920, 0, 1920, 1080), QRect(QPoint(1930, 10), QPoint(2029, 39)), QPoint(1930, 40)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rg_VelmarYanSeXuanZeChuangKouLei::PlaceBeside(k.anchor, size, k.screen), k.at)
            << k.anchor.x() << "," << k.anchor.y();
}

TEST(ChooserPopUp, StartingColoursAndCancel) {
    SetDpiScale(1.0);
    QWidget anchor;
    // The anchor is a plain top-level widget; PopUpAt places the chooser beside it.
    anchor.setGeometry(100, 100, 200, 30);
    anchor.show();
    // Windows of earlier tests going away change the active window, and a pop-up closes
    // when the program loses activation: start from a settled, active anchor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The anchor must be the active window before each pop-up, or the pop-up closes at once on
    // losing activation.
    anchor.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &anchor; }));
    struct Case {
        int colour;
        uint32_t shown;
    };
    const Case cases[] = {
        {-1, 0xFFFFFF}, {int(0xFF000000u), SystemButtonFaceColour()}, {0x12345678, 0x345678}};
    for (const Case& k : cases) {
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        QString hex;
        // PopUpAt does not return until the pop-up closes, so this timer reads the hex edit from
        // inside the wait and then closes the pop-up.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                hex = chooser.HexEdit.Text();
                popup->close();
            }
        });
        closer.start(20);
        // Closing the pop-up without completing returns -1.
        EXPECT_EQ(chooser.PopUpAt(&anchor, k.colour), -1);
        EXPECT_EQ(hex, ColorToHexText(k.shown)) << k.colour;
    }
}

namespace {
// Counts the mouse releases a widget gets.
class ReleaseCounter : public QObject {
public:
    int count = 0;

protected:
    // Returns false so the view still receives each release; the filter only counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) ++count;
        return false;
    }
};
} // namespace

// On a real X display: a click outside the pop-up cancels it, a click on a cell chooses
// that cell, and typing a number with Enter chooses it.
TEST(ChooserPopUp, RealClicksAndKeysOnX11) {
    // These tests need real input from an X server, so they are skipped elsewhere.
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    SetDpiScale(1.0);
    SetDpiScale(1.0);
    QWidget top;
    top.setGeometry(20, 20, 300, 80);
    QWidget anchor(&top);
    anchor.setGeometry(10, 10, 200, 30);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    // Each click waits up to 2000 ms to be delivered.
    const auto click = [](QPoint p) { return testsupport::XdotoolClickAt(p, 2000); };
    // Runs once the chooser is up.
    const auto whenShown = [](std::function<void()> act) {
        // The timer lives on the heap and deletes itself, since it must outlive the whole call
        // that created it.
        auto* t = new QTimer;
        QObject::connect(t, &QTimer::timeout, [t, act] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup || !popup->isVisible()) return;
            t->stop();
            t->deleteLater();
            act();
        });
        t->start(50);
    };

    {
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        whenShown([&] { click(anchor.mapToGlobal(QPoint(100, 15))); });
        // A real click on the anchor, outside the pop-up, cancels it.
        EXPECT_EQ(chooser.PopUpAt(&anchor, 0x123456), -1);
    }
    {
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        const QList<int> hsl = rg_VelmarYanSeXuanZeChuangKouLei::CellHsl(5, 7, 240);
        whenShown([&] {
            click(chooser.PaletteView.Widget()->mapToGlobal(chooser.CellRect(5, 7).center()));
        });
        // A real click on cell 5,7 completes with that cell's colour at the starting saturation of
        // 240.
        EXPECT_EQ(chooser.PopUpAt(&anchor, 0),
                  int(HslToRgb(hsl.value(0), hsl.value(1), hsl.value(2))));
    }
    {
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        whenShown([&] {
            click(chooser.DecimalEdit.Widget()->mapToGlobal(QPoint(20, 10)));
            testsupport::Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
            // 65280 in the decimal edit is 0x00FF00, and Return completes with it.
            testsupport::Xdotool({QStringLiteral("type"), QStringLiteral("65280")});
            testsupport::Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        });
        EXPECT_EQ(chooser.PopUpAt(&anchor, 0), 0x00FF00);
    }
    {
        // Moves made while Ctrl is held leave highlight and values, and a click after
        // them completes nothing; Escape then cancels.
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        QString hexBefore, hexAfter;
        int rowAfter = 0;
        whenShown([&] {
            QWidget* view = chooser.PaletteView.Widget();
            const auto move = [&](QPoint p) {
                return testsupport::XdotoolMoveAndWait(view->mapToGlobal(p), 2000);
            };
            move(chooser.CellRect(2, 2).center());
            // Before Ctrl is held, hovering cell 2,2 sets the hover and the hex text.
            WaitUntil([&] { return chooser.HoverRow == 2 && chooser.HoverColumn == 2; }, 2000);
            hexBefore = chooser.HexEdit.Text();
            testsupport::Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
            move(chooser.CellRect(20, 20).center());
            // A move with Ctrl held clears the hover to -1 but leaves the values of the last
            // hovered cell.
            WaitUntil([&] { return chooser.HoverRow == -1; }, 2000);
            ReleaseCounter releases;
            // The filter tells when the release has reached the view, so the state read after it
            // includes the click.
            view->installEventFilter(&releases);
            testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("1")});
            WaitUntil([&] { return releases.count > 0; }, 2000);
            rowAfter = chooser.HoverRow;
            hexAfter = chooser.HexEdit.Text();
            testsupport::Xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
            testsupport::Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        });
        // After the Ctrl click completed nothing, Escape cancels, so PopUpAt returns -1.
        EXPECT_EQ(chooser.PopUpAt(&anchor, 0), -1);
        EXPECT_EQ(rowAfter, -1);
        EXPECT_FALSE(hexBefore.isEmpty());
        EXPECT_EQ(hexAfter, hexBefore);
    }
}

// The chooser's fields copy, compare and stream in their declaration order; a stream cut
// short anywhere, or damaged, fails and takes nothing; the form itself equals only itself.
TEST(ChooserFields, CopyCompareAndStreamInDeclarationOrder) {
    rg_VelmarYanSeXuanZeChuangKouLei chooser;
    chooser.ResultColour = 0x123456;
    chooser.HoverRow = 3;
    chooser.HoverColumn = 4;
    chooser.ShownHoverRow = 5;
    chooser.ShownHoverColumn = 6;
    chooser.CurrentHsl = {10, 20, 30};
    chooser.HoveredHsl = {40, 50};
    chooser.Gap = 7;
    chooser.Updating = 1;
    chooser.Pinned = 1;
    chooser.Saturation = 99;

    // Expected layout: five ints, then each list as a count followed by its items, then the four
    // remaining ints.
    CObjectStream expected;
    expected.WriteAll(int32_t(0x123456), int32_t(3), int32_t(4), int32_t(5), int32_t(6));
    expected.WriteAll(int32_t(3), int32_t(10), int32_t(20), int32_t(30));
    expected.WriteAll(int32_t(2), int32_t(40), int32_t(50));
    expected.WriteAll(int32_t(7), int32_t(1), int32_t(1), int32_t(99));
    CObjectStream out;
    chooser.SaveToStream(out);
    // Byte-for-byte equality pins the field order as well as the values.
    EXPECT_EQ(out.Bytes(), expected.Bytes());

    rg_VelmarYanSeXuanZeChuangKouLei back;
    CObjectStream in(out.Bytes());
    back.LoadFromStream(in);
    // Status 0 means every field was read without error.
    EXPECT_EQ(in.Status(), 0);
    // Only the fields part is compared; IsEqual compares the objects themselves and so differs for
    // two choosers.
    EXPECT_TRUE(static_cast<ColourChooserFields&>(back) == chooser);
    EXPECT_FALSE(back.IsEqual(chooser));
    EXPECT_TRUE(back.IsEqual(back));
    // A chooser holding values other than the stream's and the defaults, so that a part
    // taken or a reset shows.
    rg_VelmarYanSeXuanZeChuangKouLei holding;
    holding.ResultColour = 0x654321;
    holding.HoverRow = 9;
    holding.HoverColumn = 8;
    holding.ShownHoverRow = 7;
    holding.ShownHoverColumn = 6;
    holding.CurrentHsl = {1, 2, 3};
    holding.HoveredHsl = {4};
    holding.Gap = 2;
    holding.Saturation = 50;
    // A snapshot of the held fields, used to prove that a failed load leaves them untouched.
    const ColourChooserFields held = holding.Clone();
    // Loads every prefix of the saved bytes into holding and expects each load to fail without
    // changing it.
    testsupport::ExpectEveryCutTakesNothing(holding, out.Bytes());
    // A count from a damaged stream reads what is there and fails, without a huge list and
    // without taking any of it.
    CObjectStream damaged;
    // Five -1 ints, then a list count of 0x7FFFFFFF followed by a single item: the count claims
    // far more than the stream holds.
    damaged.WriteAll(int32_t(-1), int32_t(-1), int32_t(-1), int32_t(-1), int32_t(-1),
                     int32_t(0x7FFFFFFF), int32_t(1));
    CObjectStream damagedIn(damaged.Bytes());
    holding.LoadFromStream(damagedIn);
    // Status -3 is the failure the stream reports for this damaged input, the same one a cut-short
    // stream gives.
    EXPECT_EQ(damagedIn.Status(), -3);
    EXPECT_TRUE(static_cast<ColourChooserFields&>(holding) == held);

    rg_VelmarYanSeXuanZeChuangKouLei copy;
    // CopyFrom copies the fields, and Clone returns a copy equal to the source's fields.
    copy.CopyFrom(chooser);
    EXPECT_TRUE(static_cast<ColourChooserFields&>(copy) == chooser);
    EXPECT_EQ(chooser.Clone(), static_cast<ColourChooserFields&>(chooser));
    // Reset returns to the defaults: ResultColour -1 for no choice, and full saturation 240.
    copy.Reset();
    EXPECT_TRUE(static_cast<ColourChooserFields&>(copy) == ColourChooserFields());
    EXPECT_EQ(copy.ResultColour, -1);
    EXPECT_EQ(copy.Saturation, 240);
}
