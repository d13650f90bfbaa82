#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "support/gui_xdotool.h"
#include "support/wait_until.h"
#include "widgets/button.h"
#include "widgets/cursor_pos.h"
#include "widgets/heading_label.h"
#include "widgets/scroll_bar.h"

using testsupport::WaitUntil;

namespace {
// A component that records what reaches it and lays its canvases out its own way: the
// visible canvas is 40 pixels wider than the client area and shifted left by 20, as a
// view scrolled sideways is.
class RecordingShell : public DrawnControlShell {
public:
    const char* ClassName() const override { return "test::RecordingShell"; }
    QStringList seen;
    int takeKeys = 0;
    int layouts = 0;
    int moves = 0;
    int releases = 0;

    int OnCanvasMiddleDown(int source, int x, int y, int) override {
        return Note("middle-down", source, x, y);
    }
    int OnCanvasMiddleUp(int source, int x, int y, int) override {
        return Note("middle-up", source, x, y);
    }
    int OnCanvasDoubleClick(int source, int x, int y, int) override {
        return Note("double", source, x, y);
    }
    int OnCanvasLeftDown(int source, int x, int y, int) override {
        return Note("left-down", source, x, y);
    }
    int OnCanvasLeftUp(int source, int x, int y, int) override {
        ++releases;
        return Note("left-up", source, x, y);
    }
    int OnCanvasMouseMove(int, int, int, int) override { return ++moves, 0; }
    int OnCanvasKeyDown(int source, int key, int) override {
        Note("key-down", source, key, 0);
        return takeKeys;
    }
    int OnCanvasKeyUp(int source, int key, int) override {
        Note("key-up", source, key, 0);
        return takeKeys;
    }
    int OnCanvasChar(int source, int c) override {
        Note("char", source, c, 0);
        return takeKeys;
    }
    int OnCanvasWheel(int source, int notches, int, int, int) override {
        return Note("wheel", source, notches, 0);
    }

protected:
    QSize DefaultDesignerSize() const override { return QSize(200, 100); }
    void LayoutChildren(int width, int height) override {
        ++layouts;
        DrawCanvas.Move(0, 0, width + 40, height);
        ViewCanvas.Move(-20, 0, width + 40, height);
    }

private:
    int Note(const char* what, int source, int a, int b) {
        seen << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(what)).arg(source).arg(a).arg(b);
        return 0;
    }
};

// A form whose drawn children are made both ways: in the layouter at a designer
// rectangle, and under its window at a pixel rectangle.
class ShellForm : public CFormWindow {
public:
    rg_VelmarAnNiu1 button;
    rg_VelmarBiaoQian3 label;
    RecordingShell shell;

protected:
    void CreateChildren() override {
        button.CreateInContainer(*this, 10, 10, 80, 30, 201);
        label.CreateInContainer(Widget(), 10, 50, 120, 30, 202);
        shell.CreateInContainer(*this, 10, 100, 200, 100, 203);
    }
};

// Whether the target accepted the wheel event.
bool SendWheel(QWidget* target, int delta) {
    const QPointF at(5, 5);
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}
} // namespace

TEST(ControlShell, ChildrenAreFoundByIdWhicheverWayTheControlWasMade) {
    ShellForm form;
    ASSERT_TRUE(form.Create());
    EXPECT_EQ(form.ChildById(201), &form.button);
    EXPECT_EQ(form.ChildById(202), &form.label);
    EXPECT_EQ(form.button.Id(), 201);
    EXPECT_EQ(form.label.Id(), 202);
    EXPECT_EQ(form.label.Container(), &form);
    // The component's own children, in the button's and the label's numbering.
    EXPECT_EQ(form.button.ChildById(101), &form.button.DrawCanvas);
    EXPECT_EQ(form.button.ChildById(102), &form.button.HoverTimer);
    EXPECT_EQ(form.button.ChildById(103), &form.button.ViewCanvas);
    EXPECT_EQ(form.label.ChildById(102), &form.label.ViewCanvas);
    // Made under a plain widget, a component belongs to no layouter.
    QWidget plain;
    rg_VelmarAnNiu1 loose;
    ASSERT_TRUE(loose.CreateInContainer(&plain, 0, 0, 50, 20, 7));
    EXPECT_EQ(loose.Container(), nullptr);
}

TEST(ControlShell, CustomLayoutSurvivesResizeAndOwnerGetsItsEvents) {
    QWidget window;
    window.resize(400, 300);
    RecordingShell shell;
    int created = 0, shown = 0;
    QSize lastSize;
    shell.Created.Bind([&](CWinControl*) { return ++created, 0; });
    shell.Shown.Bind([&](CWinControl*) { return ++shown, 0; });
    shell.SizeChanged.Bind([&](CWinControl*, int w, int h) { return lastSize = QSize(w, h), 0; });
    ASSERT_TRUE(shell.CreateInContainer(&window, 0, 0, 100, 50));
    EXPECT_EQ(created, 1);
    EXPECT_EQ(shell.ViewCanvas.WindowRect(), QRect(-20, 0, 140, 50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(shown, 1);
    shell.Resize(160, 70);
    EXPECT_EQ(lastSize, QSize(160, 70));
    EXPECT_EQ(shell.ViewCanvas.WindowRect(), QRect(-20, 0, 200, 70));
    EXPECT_EQ(shell.DrawCanvas.WindowRect(), QRect(0, 0, 200, 70));
    // The hidden canvas paints at the size the layout gave it.
    EXPECT_EQ(shell.DrawCanvasPicture().size(), QSize(200, 70));
    EXPECT_FALSE(shell.DrawCanvas.IsVisible());
}

TEST(ControlShell, RoutesEveryButtonKeyAndWheelWithItsSource) {
    QWidget window;
    window.resize(400, 300);
    RecordingShell shell;
    ASSERT_TRUE(shell.CreateInContainer(&window, 0, 0, 100, 50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int ownerKeys = 0; // the owner's binding on the component's own key event
    shell.KeyDown.Bind([&](CWinControl*, int, int) { return ++ownerKeys, 0; });
    QWidget* view = shell.ViewCanvas.Widget();
    // Window points; the visible canvas starts 20 pixels left of the window.
    QTest::mouseClick(window.windowHandle(), Qt::MiddleButton, {}, QPoint(30, 10));
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(31, 11));
    QTest::keyClick(view, Qt::Key_B);
    shell.takeKeys = 1; // a key taken at key down types no character
    QTest::keyClick(view, Qt::Key_A);
    SendWheel(view, -240);
    const QStringList expected = {
        "middle-down 103 50 10", "middle-up 103 50 10",
        // The second press of a double click comes as the double click alone.
        "left-down 103 51 11", "left-up 103 51 11", "double 103 51 11", "left-up 103 51 11",
        "key-down 103 66 0", "char 103 98 0", "key-up 103 66 0", "key-down 103 65 0",
        "key-up 103 65 0", "wheel 103 -2 0"};
    EXPECT_EQ(shell.seen, expected);
    EXPECT_EQ(ownerKeys, 2);
}

TEST(ControlShell, DragOffCountsTheClippedPartOfAWiderCanvasAsOutside) {
    QWidget window;
    window.resize(400, 300);
    RecordingShell shell; // its visible canvas reaches 20 pixels left of its window
    ASSERT_TRUE(shell.CreateInContainer(&window, 50, 0, 100, 50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(60, 10));
    const int moves = shell.moves, releases = shell.releases;
    // Window x 40 is on the canvas (its x 10) but left of the component's window.
    QTest::mouseMove(handle, QPoint(40, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(shell.moves, moves);
    EXPECT_EQ(shell.releases, releases);
}

TEST(ControlShell, UntakenKeysAndWheelGoOnToTheParent) {
    // Escape on a focused drawn button closes its form, as on any control of a form.
    ShellForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    int keys = 0;
    form.button.KeyDown.Bind([&](rg_VelmarAnNiu1&, int, int) { return ++keys, 0; });
    form.button.SetFocus();
    QTest::keyClick(form.button.ViewCanvas.Widget(), Qt::Key_Escape);
    EXPECT_EQ(keys, 1);
    EXPECT_FALSE(form.HasWindow());

    // The wheel over a button is left to the area under it (Qt hands a wheel event that
    // no widget accepted on to the parent); a scroll bar takes it itself.
    QWidget window;
    rg_VelmarAnNiu1 button;
    rg_VelmarGunDongTiao1 bar;
    ASSERT_TRUE(button.CreateInContainer(&window, 0, 0, 100, 30));
    ASSERT_TRUE(bar.CreateInContainer(&window, 0, 40, 100, 16));
    EXPECT_FALSE(SendWheel(button.ViewCanvas.Widget(), -240));
    EXPECT_TRUE(SendWheel(bar.ViewCanvas.Widget(), -240));
    EXPECT_EQ(bar.f.Position, 1 + 2);
}

namespace {
// A "Go" button in a window of its own that counts the moves and clicks reaching it.
struct CountingButton {
    QWidget window;
    rg_VelmarAnNiu1 button;
    int moves = 0, clicks = 0;

    bool Show(const QRect& geometry) {
        window.setGeometry(geometry);
        button.SetText("Go");
        if (!button.CreateInContainer(&window, 10, 10, 120, 40)) return false;
        button.MouseMoved.Bind([this](rg_VelmarAnNiu1&, int, int, int) { return ++moves, 0; });
        button.Clicked.Bind([this](rg_VelmarAnNiu1&) { return ++clicks, 0; });
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

TEST(ControlShell, PressDraggedOffKeepsNoCapture) {
    CountingButton counted;
    ASSERT_TRUE(counted.Show(QRect(0, 0, 300, 200)));
    QWidget& window = counted.window;
    rg_VelmarAnNiu1& button = counted.button;
    const int& moves = counted.moves;
    const int& clicks = counted.clicks;
    ASSERT_TRUE(WaitUntil([&] { return button.f.Shown == 1; }));
    QPoint cursor(500, 500);
    SetScreenCursorHookForTesting([&] { return cursor; });
    QWindow* handle = window.windowHandle();
    QTest::mouseMove(handle, QPoint(60, 25));
    QTest::mouseMove(handle, QPoint(70, 30));
    ASSERT_TRUE(WaitUntil([&] { return button.HoverTimerInterval() == 50; }));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(70, 30));
    EXPECT_EQ(button.f.State, 2);
    EXPECT_EQ(clicks, 1);
    const int movesInside = moves;
    // Dragged off: the moves outside are not the button's; the poll ends the pressed look.
    cursor = QPoint(700, 500);
    QTest::mouseMove(handle, QPoint(250, 150));
    QTest::mouseMove(handle, QPoint(260, 160));
    EXPECT_TRUE(WaitUntil([&] { return button.f.State == 0; }));
    // Released outside: nothing reaches the button, which keeps its normal look.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(260, 160));
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, movesInside);
    EXPECT_EQ(button.f.State, 0);
    EXPECT_EQ(button.HoverTimerInterval(), 0);
    EXPECT_EQ(clicks, 1);
    SetScreenCursorHookForTesting(nullptr);
}

TEST(ControlShell, HoverIconDerivedFromTheNormalOneKeepsItsTransparency) {
    // A white button with a red dot on a transparent icon: no state may paint the
    // transparent area dark. Red and its blends with white keep (nearly) full red; grey
    // does not. Hover icons made by brightness and by rotation.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                           "<circle cx='12' cy='12' r='4' fill='#ff0000'/></svg>";
    for (const int effect : {0, 2}) {
        SCOPED_TRACE(effect);
        QWidget window;
        window.resize(200, 100);
        rg_VelmarAnNiu1 button;
        button.f.SvgNormal = svg;
        button.f.IconRenderWidth = button.f.IconRenderHeight = 24;
        button.f.HoverBrightness = effect == 0 ? 30 : 0;
        button.f.HoverEffect = effect;
        button.f.BackColourNormal = button.f.BackColourHover = 0xFFFFFF;
        button.f.BorderColourNormal = button.f.BorderColourHover = 0xFFFFFF;
        ASSERT_TRUE(button.CreateInContainer(&window, 0, 0, 60, 40));
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return button.f.Shown == 1; }));
        for (const int state : {kStateNormal, kStateHover}) {
            button.Set(&ButtonFields::State, state);
            const QImage picture = button.ViewPicture();
            ASSERT_FALSE(picture.isNull());
            int red = 0, darkened = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb px = picture.pixel(x, y);
                    if (qRed(px) < 250) ++darkened;
                    if (qGreen(px) < 80) ++red;
                }
            EXPECT_GT(red, 0) << "state " << state << ": the icon is drawn";
            EXPECT_EQ(darkened, 0) << "state " << state;
        }
    }
}

TEST(ControlShell, TooltipFontAndRepaintReachTheDrawnControlThroughTheBase) {
    QWidget window;
    window.resize(300, 200);
    rg_VelmarAnNiu1 button;
    rg_VelmarBiaoQian3 label;
    CWinControl* base = &button;
    base->SetTooltip(QStringLiteral("early tip")); // before the window exists
    base->SetFontText(QStringLiteral("Sans, 14, 1, 0, 0, 0, 0"));
    ASSERT_TRUE(button.CreateInContainer(&window, 10, 10, 120, 40));
    ASSERT_TRUE(label.CreateInContainer(&window, 10, 60, 200, 40));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(button.GetTooltip(), QStringLiteral("early tip"));
    EXPECT_EQ(button.f.FontText, QStringLiteral("Sans, 14, 1, 0, 0, 0, 0"));
    // The tooltip shows over the visible canvas once the window exists.
    QWidget* view = button.ViewCanvas.Widget();
    QHelpEvent help(QEvent::ToolTip, QPoint(20, 10), view->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(view, &help);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("early tip"));
    QToolTip::hideText();
    // Repaint through the base paints the label's new caption.
    ASSERT_TRUE(WaitUntil([&] { return label.f.Shown == 1; }));
    const QImage before = label.ViewPicture();
    label.f.Caption = QStringLiteral("Other caption");
    static_cast<CWinControl*>(&label)->Repaint();
    EXPECT_NE(label.ViewPicture(), before);
}

TEST(ControlShell, NoTabStopLeavesTheTabOrderButNotTheFocus) {
    struct TabForm : CFormWindow {
        rg_edit_box edit;
        rg_VelmarAnNiu1 skipped, stop;
        void CreateChildren() override {
            edit.CreateInContainer(*this, 0, 0, 100, 24, 1);
            skipped.f.NoTabStop = 1;
            skipped.CreateInContainer(*this, 0, 30, 100, 30, 2);
            stop.CreateInContainer(*this, 0, 70, 100, 30, 3);
        }
    } form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Widget()->activateWindow();
    form.edit.SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return form.edit.HasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(WaitUntil([&] { return form.stop.f.HasFocus == 1; }));
    EXPECT_EQ(form.skipped.f.HasFocus, 0);
    // Given the focus, the button without a tab stop takes it and its keys.
    int keys = 0;
    form.skipped.KeyDown.Bind([&](rg_VelmarAnNiu1&, int, int) { return ++keys, 0; });
    form.skipped.SetFocus();
    EXPECT_TRUE(WaitUntil([&] { return form.skipped.f.HasFocus == 1; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(keys, 1);
}

TEST(ControlShell, RedrawThatPumpsSurvivesItsControlBeingDestroyed) {
    // A handler run by the redraw's pump destroys the bar, inside the bar's own resize.
    QWidget window;
    window.resize(300, 100);
    auto* bar = new rg_VelmarGunDongTiao1;
    ASSERT_TRUE(bar->CreateInContainer(&window, 0, 0, 200, 16));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int reports = 0;
    bar->PositionChanged.Bind([&](rg_VelmarGunDongTiao1&, int) { return ++reports, 0; });
    QPointer<QWidget> barWindow = bar->Window();
    QPointer<QWidget> canvas = bar->ViewCanvas.Widget();
    bar->f.Position = 50;
    QMetaObject::invokeMethod(
        &window, [&bar] { delete bar, bar = nullptr; }, Qt::QueuedConnection);
    bar->Resize(180, 16);
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(reports, 0) << "nothing was drawn or raised for the destroyed bar";
    // Its windows go once the event loop is back.
    EXPECT_TRUE(WaitUntil([&] { return barWindow.isNull() && canvas.isNull(); }));
}

// The same behaviours on a real X display, driven as a user would (run these with
// QT_QPA_PLATFORM=xcb on an X server with xdotool; skipped elsewhere).
namespace {
bool OnRealX() {
    return testsupport::OnXDisplay() && testsupport::XdotoolFound();
}
} // namespace

TEST(ControlShell, PressDraggedOffAndReleasedOutsideEndsInTheNormalLookOnX11) {
    if (!OnRealX()) GTEST_SKIP() << "needs an X display and xdotool";
    CountingButton counted;
    ASSERT_TRUE(counted.Show(QRect(100, 100, 300, 200)));
    rg_VelmarAnNiu1& button = counted.button;
    const int& moves = counted.moves;
    const int& clicks = counted.clicks;
    QWidget* view = button.ViewCanvas.Widget();
    ASSERT_TRUE(testsupport::XdotoolMove(view->mapToGlobal(QPoint(50, 20))));
    ASSERT_TRUE(testsupport::XdotoolMove(view->mapToGlobal(QPoint(60, 20))));
    ASSERT_TRUE(WaitUntil([&] { return button.f.State == kStateHover; }));
    ASSERT_TRUE(testsupport::Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(WaitUntil([&] { return clicks == 1; }));
    EXPECT_EQ(button.f.State, kStatePressed);
    const int movesInside = moves;
    ASSERT_TRUE(testsupport::XdotoolMove(view->mapToGlobal(QPoint(200, 120))));
    ASSERT_TRUE(testsupport::XdotoolMove(view->mapToGlobal(QPoint(210, 130))));
    EXPECT_TRUE(WaitUntil([&] { return button.f.State == kStateNormal; }));
    ASSERT_TRUE(testsupport::Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(testsupport::XdotoolMove(view->mapToGlobal(QPoint(220, 130))));
    // Give the release and the last move time to arrive; neither may reach the button.
    QElapsedTimer settle;
    settle.start();
    WaitUntil([&] { return settle.elapsed() > 200; });
    EXPECT_EQ(moves, movesInside);
    EXPECT_EQ(button.f.State, kStateNormal);
    EXPECT_EQ(clicks, 1);
}

TEST(ControlShell, EscapeOnAFocusedButtonClosesTheFormOnX11) {
    if (!OnRealX()) GTEST_SKIP() << "needs an X display and xdotool";
    ShellForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    form.Activate();
    form.button.SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return form.button.HasFocus(); }));
    ASSERT_TRUE(testsupport::Xdotool({"key", "Escape"}));
    EXPECT_TRUE(WaitUntil([&] { return !form.HasWindow(); }));
}

TEST(ControlShell, WheelOverAButtonScrollsTheAreaUnderItOnX11) {
    if (!OnRealX()) GTEST_SKIP() << "needs an X display and xdotool";
    QScrollArea area;
    area.setGeometry(100, 100, 250, 200);
    auto* content = new QWidget;
    content->resize(220, 2000);
    area.setWidget(content);
    rg_VelmarAnNiu1 button;
    rg_VelmarGunDongTiao1 bar;
    ASSERT_TRUE(button.CreateInContainer(content, 10, 10, 100, 40));
    ASSERT_TRUE(bar.CreateInContainer(content, 10, 80, 150, 16));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Over the scroll bar the bar takes the wheel and the area stays.
    ASSERT_TRUE(testsupport::XdotoolMove(bar.ViewCanvas.Widget()->mapToGlobal(QPoint(75, 8))));
    ASSERT_TRUE(testsupport::Xdotool({"click", "5"}));
    EXPECT_TRUE(WaitUntil([&] { return bar.f.Position == 2; }));
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // Over the button the area scrolls.
    ASSERT_TRUE(testsupport::XdotoolMove(button.ViewCanvas.Widget()->mapToGlobal(QPoint(50, 20))));
    ASSERT_TRUE(testsupport::Xdotool({"click", "5"}));
    EXPECT_TRUE(WaitUntil([&] { return area.verticalScrollBar()->value() > 0; }));
}
