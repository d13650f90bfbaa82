#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "framework/gui/form.h"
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
        return Note("left-up", source, x, y);
    }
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

TEST(ControlShell, PressDraggedOffKeepsNoCapture) {
    QWidget window;
    window.resize(300, 200);
    rg_VelmarAnNiu1 button;
    button.SetText("Go");
    ASSERT_TRUE(button.CreateInContainer(&window, 10, 10, 120, 40));
    int moves = 0, clicks = 0;
    button.MouseMoved.Bind([&](rg_VelmarAnNiu1&, int, int, int) { return ++moves, 0; });
    button.Clicked.Bind([&](rg_VelmarAnNiu1&) { return ++clicks, 0; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
