/*
 * Checks the live button widget inside a shown Qt window. It covers deferred repaints after
 * caption changes, clicks and double clicks with and without focus, the CheckedChanging veto,
 * right clicks, hover polling against a hooked screen cursor, sizing at first show, identity and
 * copying, creation inside a framework container with DPI scaling, and icon colour. ButtonInWindow
 * builds the window, places the button, counts the three click events through bound handlers and
 * waits for Shown before any check runs. Expected pictures come from PaintButton run on a copy of
 * the button's fields and are compared whole with ViewPicture.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "framework/gui/gui_app.h"
#include "support/wait_until.h"
#include "widgets/button.h"
#include "widgets/heading_label.h"

#include "tests/widgets/painting_helpers.h"
#include "widgets/cursor_pos.h"
#include "widgets/window_geometry.h"

using testsupport::WaitUntil;

namespace {
// A shown top-level window with one button at (10, 10), 120 x 40.
struct ButtonInWindow {
    // Members are destroyed in reverse order, so the button goes before the window that contains
    // it.
    QWidget window;
    rg_VelmarAnNiu1 button;
    int clicks = 0, doubleClicks = 0, rightClicks = 0;

    explicit ButtonInWindow(const QString& caption = QString()) {
        window.resize(300, 200);
        if (!caption.isNull()) button.SetText(caption);
        button.CreateInContainer(&window, 10, 10, 120, 40);
        // Each handler counts and returns 0 through the comma operator.
        button.Clicked.Bind([this](rg_VelmarAnNiu1&) { return ++clicks, 0; });
        button.DoubleClicked.Bind([this](rg_VelmarAnNiu1&) { return ++doubleClicks, 0; });
        button.RightClicked.Bind([this](rg_VelmarAnNiu1&) { return ++rightClicks, 0; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waiting for Shown ensures the button has painted before a test reads ViewPicture or
        // sends input.
        EXPECT_TRUE(WaitUntil([this] { return button.f.Shown == 1; }));
    }
    // Clearing the hook matters because a test's hook lambda captures that test's locals, which
    // are gone once the test ends.
    ~ButtonInWindow() { SetScreenCursorHookForTesting(nullptr); }
    QWindow* Handle() { return window.windowHandle(); }
    // This is the centre of the button placed at (10, 10) with size 120 x 40: (10 + 60, 10 + 20).
    QPoint Centre() const { return QPoint(70, 30); }
    void Focus() {
        window.activateWindow();
        button.ViewCanvas.Widget()->setFocus();
        EXPECT_TRUE(WaitUntil([this] { return button.f.HasFocus == 1; }));
    }
};
} // namespace

TEST(Button, CaptionsSetBetweenTwoPassesArePaintedOnceWithTheLast) {
    ButtonInWindow w("Start");
    ButtonFields expected = w.button.f;
    QImage first(120, 40, QImage::Format_ARGB32_Premultiplied);
    PaintButton(expected, first);
    ASSERT_EQ(w.button.ViewPicture(), first);
    for (int page = 1; page <= 50; ++page)
        w.button.SetText(QStringLiteral("Page %1").arg(page));
    EXPECT_EQ(w.button.GetText(), QStringLiteral("Page 50")); // the caption itself at once
    EXPECT_EQ(w.button.ViewPicture(), first) << "the picture waits for the event loop";
    QCoreApplication::processEvents();
    expected.Caption = QStringLiteral("Page 50");
    QImage last(120, 40, QImage::Format_ARGB32_Premultiplied);
    PaintButton(expected, last);
    EXPECT_EQ(w.button.ViewPicture(), last);

    // A button gone before the event loop's pass leaves nothing behind to paint.
    auto* gone = new rg_VelmarAnNiu1;
    ASSERT_TRUE(gone->CreateInContainer(&w.window, 150, 10, 120, 40));
    gone->SetText(QStringLiteral("x"));
    delete gone;
    QCoreApplication::processEvents();
}

TEST(Button, DoubleClickWithFocusClicksTwice) {
    ButtonInWindow w("Go");
    w.Focus();
    // With focus, the double click counts as two clicks and one double click. Each click flips
    // Checked, so it ends at 0.
    QTest::mouseDClick(w.Handle(), Qt::LeftButton, {}, w.Centre());
    EXPECT_EQ(w.clicks, 2);
    EXPECT_EQ(w.doubleClicks, 1);
    EXPECT_EQ(w.button.f.Checked, 0); // flipped twice
}

TEST(Button, DoubleClickWithoutFocusClicksOnce) {
    ButtonInWindow w("Go");
    w.button.ViewCanvas.Widget()->clearFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.button.f.HasFocus == 0; }));
    QTest::mouseDClick(w.Handle(), Qt::LeftButton, {}, w.Centre());
    EXPECT_EQ(w.clicks, 1);
    EXPECT_EQ(w.doubleClicks, 1);
    EXPECT_EQ(w.button.f.HasFocus, 0); // a click does not take the focus
}

TEST(Button, CheckedChangingVetoOfExactlyOneRestoresState) {
    struct Case {
        int answer;
        int checkedAfter, stateAfterPress, clicks;
    };
    // A handler answer of 1 undoes the flip and the press: Checked goes back to 0, State to 0, and
    // no click is raised. Answers 2 and 0 keep Checked 1 and State 2. The click comes on the
    // press, and the release adds none.
    for (const Case c : {Case{1, 0, 0, 0}, Case{2, 1, 2, 1}, Case{0, 1, 2, 1}}) {
        SCOPED_TRACE(c.answer);
        ButtonInWindow w("Go");
        int seenChecked = -1;
        w.button.CheckedChanging.Bind([&](rg_VelmarAnNiu1& b) {
            seenChecked = b.f.Checked;
            return c.answer;
        });
        QTest::mousePress(w.Handle(), Qt::LeftButton, {}, w.Centre());
        EXPECT_EQ(seenChecked, 1); // raised after the flip
        EXPECT_EQ(w.button.f.Checked, c.checkedAfter);
        EXPECT_EQ(w.button.f.State, c.stateAfterPress);
        EXPECT_EQ(w.clicks, c.clicks);
        QTest::mouseRelease(w.Handle(), Qt::LeftButton, {}, w.Centre());
        EXPECT_EQ(w.clicks, c.clicks);
    }
}

TEST(Button, RightClickRaisesNoClickAndNoFlip) {
    ButtonInWindow w("Go");
    QTest::mouseClick(w.Handle(), Qt::RightButton, {}, w.Centre());
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(w.rightClicks, 1);
    EXPECT_EQ(w.button.f.Checked, 0);
    // State 3 blocks both right and left clicks, and the state is left unchanged.
    w.button.Set(&ButtonFields::State, 3);
    QTest::mouseClick(w.Handle(), Qt::RightButton, {}, w.Centre());
    QTest::mouseClick(w.Handle(), Qt::LeftButton, {}, w.Centre());
    EXPECT_EQ(w.rightClicks, 1);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(w.button.f.State, 3);
}

TEST(Button, LeavingWhilePressedReturnsToNormalAtNextPoll) {
    ButtonInWindow w("Go");
    QPoint cursor(500, 500);
    // The hook sets the screen cursor the hover polls see; the test moves this cursor to simulate
    // leaving.
    SetScreenCursorHookForTesting([&] { return cursor; });
    QTest::mouseMove(w.Handle(), w.Centre() - QPoint(5, 5)); // moves to the same point are dropped
    QTest::mouseMove(w.Handle(), w.Centre());
    // A hover interval of 50 means the poll timer has started. It falls to 0 once the cursor has
    // left and State is back to 0.
    ASSERT_TRUE(WaitUntil([&] { return w.button.HoverTimerInterval() == 50; }));
    EXPECT_EQ(w.button.f.State, 1);
    // Pressing while hovered sets State 2 and raises the click on the press.
    QTest::mousePress(w.Handle(), Qt::LeftButton, {}, w.Centre());
    EXPECT_EQ(w.button.f.State, 2);
    EXPECT_EQ(w.clicks, 1);
    // Still inside (the right edge counts as inside): polls change nothing.
    cursor = QPoint(500 + (120 - 60), 500);
    w.button.OnHoverPoll();
    EXPECT_EQ(w.button.f.State, 2);
    // A cursor 200 pixels right of the first point is outside the 120-pixel-wide button, so a
    // later poll must reset the pressed state.
    cursor = QPoint(500 + 200, 500);
    EXPECT_TRUE(WaitUntil([&] { return w.button.f.State == 0; }));
    EXPECT_EQ(w.button.HoverTimerInterval(), 0);
    // The release happens at (250, 150), outside the button. By then the button has already left
    // its pressed state, and the click count stays at 1.
    QTest::mouseRelease(w.Handle(), Qt::LeftButton, {}, QPoint(250, 150));
}

TEST(Button, CaptionSetBeforeTheWindowIsPaintedAtFirstShow) {
    QWidget window;
    window.resize(300, 200);
    rg_VelmarAnNiu1 button;
    button.SetText("Caption");
    button.SetFontText("Sans, 14, 1, 0, 0, 0, 0");
    // Before CreateInContainer there is no window, so Repaint paints nothing. ViewPicture stays
    // null until the window is shown.
    button.Repaint(); // no window: nothing happens
    button.CreateInContainer(&window, 0, 0, 200, 60);
    EXPECT_TRUE(button.ViewPicture().isNull()); // not shown yet: nothing painted
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return button.f.Shown == 1; }));
    // At show time the font string sets TextHeight to the height of the probe text in that font.
    EXPECT_EQ(button.f.TextHeight, painting::Height("Sans, 14, 1, 0, 0, 0, 0", HeightProbeText()));
    ButtonFields expected = button.f;
    QImage reference(200, 60, QImage::Format_ARGB32_Premultiplied);
    PaintButton(expected, reference);
    EXPECT_EQ(button.ViewPicture(), reference);
    // And the caption really is in it: dark ink in the middle row band.
    int ink = 0;
    // Grey values below 100 in row 30, the vertical middle of the 60-pixel button, show that the
    // caption's dark ink was painted.
    for (int x = 0; x < 200; ++x)
        if (qGray(button.ViewPicture().pixel(x, 30)) < 100) ++ink;
    EXPECT_GT(ink, 0);
}

TEST(Button, IconRenderSizeSetsTheOtherWhenZero) {
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect width='10' height='10' fill='red'/></svg>";
    QWidget window;
    rg_VelmarAnNiu1 a;
    a.f.SvgNormal = svg;
    a.CreateInContainer(&window);
    // With the height left at 0, setting a width of 17 gives a square of ScaleByDpi(17). When a
    // height of 24 is set, the size is exactly 17 x 24 with no scaling.
    a.SetIconRenderWidth(17);
    EXPECT_EQ(a.f.IconNormal.size(), QSize(ScaleByDpi(17), ScaleByDpi(17)));
    rg_VelmarAnNiu1 b;
    b.f.SvgNormal = svg;
    b.f.IconRenderHeight = 24;
    b.CreateInContainer(&window);
    b.SetIconRenderWidth(17);
    EXPECT_EQ(b.f.IconNormal.size(), QSize(17, 24));
    // Without render sizes icons are squares of the text height.
    rg_VelmarAnNiu1 c;
    c.f.SvgNormal = svg;
    c.CreateInContainer(&window);
    // With no render sizes the icon is a square whose side is TextHeight.
    EXPECT_EQ(c.f.IconNormal.size(), QSize(c.f.TextHeight, c.f.TextHeight));
}

TEST(Button, ComponentIdentityAndKinds) {
    rg_VelmarAnNiu1 a, b;
    // IsEqual tells objects apart even when their fields are both default. CopyFieldsFrom then
    // makes the fields equal.
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsKindOf(rg_VelmarAnNiu1::kClassName));
    b.f.Caption = "x";
    a.CopyFieldsFrom(b);
    EXPECT_EQ(a.f, b.f);
}

TEST(Button, CreatedInAFrameworkContainerLikeItsControls) {
    // Designer rectangles are scaled by the one process-wide factor and rounded; the button
    // registers under its id and its canvas takes the input.
    SetDpiScale(1.5);
    rg_ZuJianBuJuQi form;
    ASSERT_TRUE(form.CreateInWidget(nullptr, QRect(0, 0, 400, 300), 1));
    rg_VelmarAnNiu1 button;
    rg_VelmarBiaoQian3 label;
    button.SetText("Go");
    ASSERT_TRUE(button.CreateInContainer(form, 10, 11, 81, 31, 1001));
    ASSERT_TRUE(label.CreateInContainer(form, 200, 150, 0, 0, 1002)); // default size
    // The scale is reset before the checks, but the rectangles already created keep their scaled
    // values. The label's default 468 x 306 becomes 702 x 459 at (300, 225).
    SetDpiScale(1.0);
    EXPECT_EQ(button.WindowRect(), QRect(15, 17, 122, 47));
    EXPECT_EQ(label.WindowRect(), QRect(300, 225, 702, 459)); // 468 x 306 designer units
    EXPECT_EQ(form.ChildById(1001), &button);
    EXPECT_EQ(form.ChildById(1002), &label);
    EXPECT_EQ(button.Text(), QStringLiteral("Go"));
    int clicks = 0;
    button.Clicked.Bind([&](rg_VelmarAnNiu1&) { return ++clicks, 0; });
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    ASSERT_TRUE(WaitUntil([&] { return button.f.Shown == 1; }));
    EXPECT_EQ(button.ViewPicture().size(), QSize(122, 47));
    // The point (60, 40) falls inside the scaled button, which spans x 15..136 and y 17..63.
    QTest::mouseClick(form.Widget()->windowHandle(), Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(clicks, 1);
    form.Widget()->activateWindow(); // on a real display a shown window is not yet active
    button.SetFocus();               // the visible canvas takes the focus
    EXPECT_TRUE(WaitUntil([&] { return button.f.HasFocus == 1; }));
    // Destroying the form's window takes the button's with it.
    form.DestroyWindow();
    EXPECT_FALSE(button.HasWindow());
}

TEST(Button, IconColourRendersTheIconOverThatColour) {
    // A red square in the middle of a transparent 10 x 10 picture.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect x='3' y='3' width='4' height='4' fill='red'/></svg>";
    QWidget window;
    rg_VelmarAnNiu1 plain, coloured;
    plain.f.SvgNormal = coloured.f.SvgNormal = svg;
    plain.f.IconRenderWidth = plain.f.IconRenderHeight = 20;
    coloured.f.IconRenderWidth = coloured.f.IconRenderHeight = 20;
    // IconColour fills the icon's transparent area with green. The red square, drawn at double
    // size over about 6..13, stays red at (10, 10), while the plain icon stays transparent at (1,
    // 1).
    coloured.f.IconColour = 0x00FF00; // green, as a COLORREF
    plain.CreateInContainer(&window);
    coloured.CreateInContainer(&window);
    ASSERT_EQ(plain.f.IconNormal.size(), QSize(20, 20));
    ASSERT_EQ(coloured.f.IconNormal.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(plain.f.IconNormal.pixel(1, 1)), 0);
    EXPECT_EQ(plain.f.IconNormal.pixel(10, 10) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(coloured.f.IconNormal.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(coloured.f.IconNormal.pixel(10, 10), qRgb(255, 0, 0));
}
