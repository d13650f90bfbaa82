#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/gui/colour.h"
#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/gui_services.h"
#include "framework/gui/keys.h"
#include "framework/gui/painter.h"
#include "support/wait_until.h"

using testsupport::WaitUntil;

namespace {
// A form with one child of each kind, built the way the program's windows build theirs.
class TestForm : public CFormWindow {
public:
    rg_painter canvas;
    rg_edit_box line;
    rg_edit_box multi;
    rg_check_box check;
    rg_radio_box radio;
    rg_timer timer;
    int createdChildrenCount = -1;

protected:
    void CreateChildren() override {
        multi.SetMultiLine(true);
        canvas.CreateInContainer(*this, 10, 20, 100, 50, 101);
        line.CreateInContainer(*this, 10, 80, 120, 24, 102);
        multi.CreateInContainer(*this, 10, 110, 200, 80, 103);
        check.CreateInContainer(*this, 220, 10, 80, 20, 104);
        radio.CreateInContainer(*this, 220, 40, 80, 20, 105);
        timer.CreateInContainer(*this, 0, 0, 0, 0, 106);
        createdChildrenCount = 6;
    }
};

struct FactorGuard {
    ~FactorGuard() { SetDpiScale(1.0); }
};

// A form of a fixed designed size with a control in each far corner and a hidden one.
class SizedForm : public CFormWindow {
public:
    explicit SizedForm(QSize size) : size_(size) {}
    QSize DefaultSize() const override { return size_; }
    rg_check_box topLeft, bottomRight, hidden;

protected:
    void CreateChildren() override {
        topLeft.CreateInContainerPixels(*this, QRect(0, 0, 80, 20), 101);
        bottomRight.CreateInContainerPixels(
            *this, QRect(size_.width() - 80, size_.height() - 20, 80, 20), 102);
        hidden.SetVisible(false);
        hidden.CreateInContainerPixels(*this, QRect(100, 100, 80, 20), 103);
    }

private:
    QSize size_;
};

struct WorkAreaGuard {
    explicit WorkAreaGuard(const QRect& area) : previous(SetWorkAreaForTesting(area)) {}
    ~WorkAreaGuard() { SetWorkAreaForTesting(previous); }
    QRect previous;
};
} // namespace

TEST(GuiLayout, DesignerRectanglesScaleByTheFactor) {
    FactorGuard guard;
    struct Case {
        double factor;
        QRect expected; // of designer rectangle 10, 20, 100 x 50
    } cases[] = {
        {1.0, QRect(10, 20, 100, 50)},
        {1.25, QRect(13, 25, 125, 63)}, // 12.5 -> 13, 62.5 -> 63
        {1.5, QRect(15, 30, 150, 75)},
    };
    for (const Case& c : cases) {
        SetDpiScale(c.factor);
        TestForm form;
        ASSERT_TRUE(form.Create());
        EXPECT_EQ(form.canvas.WindowRect(), c.expected) << c.factor;
        EXPECT_EQ(form.ChildById(101), &form.canvas);
        EXPECT_EQ(form.canvas.Id(), 101);
    }
    SetDpiScale(0.5);
    EXPECT_EQ(DpiScale(), 1.0) << "the factor is never below 1";
}

TEST(GuiEvents, VetoEatsTheKeyAndADestroyedReceiverDropsTheEvent) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    form.line.SetFocus();
    int seen = 0;
    form.line.KeyDown.Bind([&](CWinControl*, int key, int) {
        ++seen;
        return key == 'A' ? 1 : 0;
    });
    QTest::keyClick(form.line.Widget(), Qt::Key_A);
    QTest::keyClick(form.line.Widget(), Qt::Key_B);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(form.line.Text(), QStringLiteral("b")) << "the vetoed key never reached the edit";

    int calls = 0;
    {
        auto owner = std::make_unique<EventReceiver>();
        form.line.KeyDown.Bind([&](CWinControl*, int, int) { return ++calls, 0; },
                               owner->ReceiverRef());
        QTest::keyClick(form.line.Widget(), Qt::Key_C);
        EXPECT_EQ(calls, 1);
    }
    QTest::keyClick(form.line.Widget(), Qt::Key_D);
    EXPECT_EQ(calls, 1) << "the receiver is gone";
}

TEST(GuiEvents, CloseQueryRefusesAndEscapeFollowsTheSetting) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    int refuse = 1;
    form.CloseQuery.Bind([&](CWinControl*) { return refuse; });
    EXPECT_FALSE(form.Close());
    EXPECT_TRUE(form.HasWindow());

    refuse = 0;
    form.SetCloseOnEscape(false);
    QTest::keyClick(form.Widget(), Qt::Key_Escape);
    EXPECT_TRUE(form.HasWindow());
    form.SetCloseOnEscape(true);
    QTest::keyClick(form.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(form.HasWindow()) << "a closed form lets go of its window";
    EXPECT_FALSE(form.canvas.IsVisible());
    // The same object can create its window again.
    ASSERT_TRUE(form.Create());
    EXPECT_TRUE(form.canvas.HasWindow());
}

TEST(GuiEditBox, CarriesCrLfAndKeepsNoBreakSpace) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    const QString texts[] = {
        QStringLiteral("a\r\nb"),
        QString::fromUtf16(u"x\u00A0y\r\n\r\nz\r\n"),
        QString::fromUtf16(u"\u00A0"),
        QString(),
    };
    for (const QString& t : texts) {
        form.multi.SetText(t);
        EXPECT_EQ(form.multi.Text(), t);
    }
    form.line.SetText(QString::fromUtf16(u"a\u00A0b"));
    EXPECT_EQ(form.line.Text(), QString::fromUtf16(u"a\u00A0b"));

    // A text kept before the window exists arrives in it.
    rg_edit_box late;
    late.SetMultiLine(true);
    late.SetText(QStringLiteral("1\r\n2"));
    ASSERT_TRUE(late.CreateInContainer(form, 0, 0, 50, 50, 150));
    EXPECT_EQ(late.Text(), QStringLiteral("1\r\n2"));
    late.SetSelection(3, 4); // "2", counting CR LF as two
    late.ReplaceSelection(QStringLiteral("two"));
    EXPECT_EQ(late.Text(), QStringLiteral("1\r\ntwo"));

    int changes = 0;
    form.line.TextChanged.Bind([&](CWinControl*) { return ++changes, 0; });
    form.line.SetText(QStringLiteral("changed"));
    EXPECT_EQ(changes, 1);
}

// The edit control is the widget made at creation: a box switched to single-line once its
// multi-line widget exists never takes that widget for a line edit (nor the other way).
TEST(GuiEditBox, ALineModeSwitchedAfterCreationNeverMistakesTheWidget) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    for (rg_edit_box* box : {&form.multi, &form.line}) {
        const bool wasMultiLine = box->IsMultiLine();
        box->SetMultiLine(!wasMultiLine);
        box->SetMargins(1, 2);
        box->SetText(QStringLiteral("new"));
        EXPECT_EQ(box->Text(), QStringLiteral("new")) << wasMultiLine;
    }
}

TEST(GuiKeys, MapsQtKeysAndModifiers) {
    struct Case {
        int qt;
        bool keypad;
        int vk;
    } cases[] = {
        {Qt::Key_A, false, 'A'},         {Qt::Key_Z, false, 'Z'},
        {Qt::Key_5, false, '5'},         {Qt::Key_5, true, 0x65},
        {Qt::Key_7, false, '7'},         {Qt::Key_1, true, 0x61},
        {Qt::Key_F1, false, 0x70},       {Qt::Key_F12, false, 0x7B},
        {Qt::Key_Return, false, 0x0D},   {Qt::Key_Enter, true, 0x0D},
        {Qt::Key_Escape, false, 0x1B},   {Qt::Key_Delete, false, 0x2E},
        {Qt::Key_Left, false, 0x25},     {Qt::Key_Down, false, 0x28},
        {Qt::Key_Control, false, 0x11},  {Qt::Key_Shift, false, 0x10},
        {Qt::Key_Alt, false, 0x12},      {Qt::Key_Exclam, false, '1'},
        {Qt::Key_Plus, true, 0x6B},      {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_PageDown, false, 0x22}, {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromQt(c.qt, c.keypad), c.vk) << c.qt;

    EXPECT_EQ(ModifierWord(Qt::NoModifier), 0);
    EXPECT_EQ(ModifierWord(Qt::ControlModifier), 0x2000);
    EXPECT_EQ(ModifierWord(Qt::AltModifier | Qt::ShiftModifier), 0x4000 | 0x8000);
    EXPECT_EQ(ModifierWord(Qt::ControlModifier | Qt::KeypadModifier), 0x2000);
}

TEST(GuiEvents, MouseAndWheelCarryPositionsModifiersAndNotches) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    std::vector<std::tuple<int, int, int, int>> downs; // which, x, y, mods
    form.canvas.LeftDown.Bind([&](CWinControl*, int x, int y, int m) {
        return downs.push_back({0, x, y, m}), 0;
    });
    form.canvas.RightUp.Bind([&](CWinControl*, int x, int y, int m) {
        return downs.push_back({1, x, y, m}), 0;
    });
    QTest::mouseClick(form.canvas.Widget(), Qt::LeftButton, Qt::ControlModifier, QPoint(7, 9));
    QTest::mouseClick(form.canvas.Widget(), Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier,
                      QPoint(3, 4));
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], std::make_tuple(0, 7, 9, 0x2000));
    EXPECT_EQ(downs[1], std::make_tuple(1, 3, 4, 0xC000));

    std::vector<int> turns;
    form.canvas.Wheel.Bind(
        [&](CWinControl*, int delta, int, int, int) { return turns.push_back(delta), 1; });
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.canvas.Widget(), &e);
    };
    wheel(40);
    wheel(40);
    EXPECT_TRUE(turns.empty()) << "small touchpad steps accumulate";
    wheel(40);
    wheel(-240);
    wheel(360);
    EXPECT_EQ(turns, (std::vector<int>{120, -240, 360}));
}

TEST(GuiTimer, TicksWhileRunningAndStops) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    int ticks = 0;
    form.timer.Tick.Bind([&](CWinControl*) { return ++ticks, 0; });
    form.timer.SetInterval(5);
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 2; }, 10000));
    form.timer.Stop();
    const int stoppedAt = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stoppedAt);
    // A timer set before its window exists starts with it and stops with it.
    rg_timer early;
    int earlyTicks = 0;
    early.Tick.Bind([&](CWinControl*) { return ++earlyTicks, 0; });
    early.SetInterval(5);
    EXPECT_FALSE(early.IsRunning());
    ASSERT_TRUE(early.CreateInContainer(form, 0, 0, 0, 0, 200));
    EXPECT_TRUE(WaitUntil([&] { return earlyTicks >= 1; }, 10000));
    early.DestroyWindow();
    EXPECT_FALSE(early.IsRunning());
}

namespace {
// A canvas with a timer placed over it, as the drawn controls place theirs.
class CoveredForm : public CFormWindow {
public:
    explicit CoveredForm(QSize size) : size_(size) {}
    QSize DefaultSize() const override { return size_; }
    rg_painter canvas;
    rg_timer timer;
    bool timerWithChildren = true;

protected:
    void CreateChildren() override {
        canvas.CreateInContainerPixels(*this, QRect(10, 10, 200, 100), 101);
        if (timerWithChildren) timer.CreateInContainerPixels(*this, QRect(60, 40, 21, 21), 102);
    }

private:
    QSize size_;
};
} // namespace

// However the timer and its form come to be shown, the timer's window stays hidden and a
// press at its spot reaches the canvas under it.
TEST(GuiTimer, WindowNeverShowsNorTakesAPressWhereverPlaced) {
    WorkAreaGuard guard(QRect(0, 0, 1280, 800));
    enum How { FormShown, TimerMadeAfterShow, TimerShownByHand, FormShownAgain, ContentScrolls };
    const struct {
        const char* name;
        How how;
    } cases[] = {
        {"made with the form, form shown", FormShown},
        {"made in a form already shown", TimerMadeAfterShow},
        {"shown by hand", TimerShownByHand},
        {"form hidden and shown again", FormShownAgain},
        {"form too large: its content scrolls", ContentScrolls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoveredForm form(c.how == ContentScrolls ? QSize(1500, 1000) : QSize(300, 200));
        form.timerWithChildren = c.how != TimerMadeAfterShow;
        ASSERT_TRUE(form.Create());
        if (c.how == ContentScrolls) {
            ASSERT_NE(form.ContentScrollArea(), nullptr);
        }
        form.ShowForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        if (c.how == TimerMadeAfterShow) {
            ASSERT_TRUE(form.timer.CreateInContainerPixels(form, QRect(60, 40, 21, 21), 102));
        }
        if (c.how == TimerShownByHand) {
            form.timer.Show();
            form.timer.SetVisible(true);
        }
        if (c.how == FormShownAgain) {
            form.Hide();
            form.ShowForm();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        }
        QWidget* timerWindow = form.timer.Widget();
        ASSERT_NE(timerWindow, nullptr);
        EXPECT_FALSE(timerWindow->isVisible());
        EXPECT_FALSE(form.timer.IsVisible());
        ASSERT_TRUE(form.canvas.Widget()->isVisible());

        // Through the window, as the window system hands a press to the widget under it.
        QPoint pressed(-1, -1);
        form.canvas.LeftDown.Bind([&](CWinControl*, int x, int y, int) {
            pressed = QPoint(x, y);
            return 0;
        });
        const QPoint centre = timerWindow->geometry().center();
        QWidget* top = form.Widget();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          timerWindow->parentWidget()->mapTo(top, centre));
        EXPECT_EQ(pressed, form.canvas.Widget()->mapFrom(timerWindow->parentWidget(), centre));
        // The timer still ticks.
        int ticks = 0;
        form.timer.Tick.Bind([&](CWinControl*) { return ++ticks, 0; });
        form.timer.SetInterval(5);
        EXPECT_TRUE(WaitUntil([&] { return ticks >= 1; }, 10000));
    }
}

// Sets the pump interval for one test and puts the one before back.
struct PumpIntervalScope {
    explicit PumpIntervalScope(std::chrono::microseconds interval) : before(PumpInterval()) {
        SetPumpInterval(interval);
    }
    ~PumpIntervalScope() { SetPumpInterval(before); }
    const std::chrono::microseconds before;
};

TEST(GuiPump, RunsNestedButNeverInsidePaint) {
    PumpIntervalScope everyCall(std::chrono::microseconds(0));
    TestForm form;
    ASSERT_TRUE(form.Create());
    std::vector<int> order;
    form.canvas.RawMessage.Bind([&](CWinControl* c, int msg, intptr_t, intptr_t) {
        order.push_back(msg);
        if (msg == 1) {
            c->PostRawMessage(2);
            PumpPendingMessages(); // nested: message 2 runs inside message 1's handler
            order.push_back(-1);
        }
        return 1;
    });
    form.canvas.PostRawMessage(1);
    PumpPendingMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, -1}));

    order.clear();
    {
        PaintSection painting;
        form.canvas.PostRawMessage(3);
        PumpPendingMessages();
        EXPECT_TRUE(order.empty()) << "no handler runs inside a paint";
    }
    PumpPendingMessages();
    EXPECT_EQ(order, (std::vector<int>{3}));

    SetQuitting(true);
    form.canvas.PostRawMessage(4);
    PumpPendingMessages();
    SetQuitting(false);
    EXPECT_EQ(order, (std::vector<int>{3})) << "a quitting program does not pump";
    PumpPendingMessages();
}

TEST(GuiPump, ProcessesAtMostOncePerInterval) {
    TestForm form;
    std::vector<int> order;
    form.canvas.RawMessage.Bind([&](CWinControl* c, int msg, intptr_t, intptr_t) {
        order.push_back(msg);
        if (msg == 1) {
            c->PostRawMessage(2);
            PumpPendingMessages(); // a handler's own pump still runs inside a due one
        }
        return 1;
    });
    ASSERT_TRUE(form.Create());
    {
        PumpIntervalScope hour(std::chrono::hours(1));
        form.canvas.PostRawMessage(1);
        const auto before = PumpClock::now();
        PumpPendingMessages(); // the first call after a new interval is due
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_GE(NextPumpDue(), before + std::chrono::minutes(59));

        form.canvas.PostRawMessage(3);
        for (int i = 0; i < 1000; ++i)
            PumpPendingMessages(); // within the interval: nothing is processed
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        PumpPendingMessagesNow(); // a wait's pump does not wait for the interval
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    }
    // Once due again, a waiting message is handled by the next call.
    PumpIntervalScope frame(std::chrono::milliseconds(200));
    form.canvas.PostRawMessage(4);
    PumpPendingMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    form.canvas.PostRawMessage(5);
    PumpPendingMessages();
    EXPECT_EQ(order.size(), 4u) << "handled at the next due call, not at once";
    const auto limit = PumpClock::now() + std::chrono::seconds(5);
    while (order.size() < 5 && PumpClock::now() < limit)
        PumpPendingMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(GuiMessageBox, TakesTheNextAnswerAndReportsWhatWasAsked) {
    std::vector<ShownMessageBox> shown;
    SetMessageBoxObserver([&](const ShownMessageBox& b) { shown.push_back(b); });
    PushNextMessageBoxAnswer(mb::IdNo);
    PushNextMessageBoxAnswer(mb::IdCancel);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("继续吗?"), QStringLiteral("信息:"),
                             mb::YesNo | mb::IconQuestion),
              mb::IdNo);
    EXPECT_EQ(ShowMessageBox(QStringLiteral("b"), QStringLiteral("t"), mb::OkCancel), mb::IdCancel);
    SetMessageBoxObserver(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("信息:"));
    EXPECT_EQ(shown[0].type, mb::YesNo | mb::IconQuestion);

    PushNextFileDialogAnswer({QStringLiteral("/tmp/x")});
    EXPECT_EQ(ShowOpenFileDialog(QStringLiteral("t"), QString(), QString(), false),
              QStringList{QStringLiteral("/tmp/x")});
}

TEST(GuiServices, ShellOpenTakesOnlyKnownSchemesAndPaths) {
    EXPECT_EQ(ShellOpenUrl(QStringLiteral("https://weibo.com/a")),
              QUrl(QStringLiteral("https://weibo.com/a")));
    EXPECT_EQ(ShellOpenUrl(QStringLiteral("/tmp/a b.txt")),
              QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")));
    EXPECT_TRUE(ShellOpenUrl(QStringLiteral("javascript:alert(1)")).isEmpty());
    EXPECT_TRUE(ShellOpenUrl(QString()).isEmpty());
    // A path with shell characters stays a path, never a command.
    EXPECT_EQ(ShellOpenUrl(QStringLiteral("/tmp/a;rm -rf x")).toLocalFile(),
              QStringLiteral("/tmp/a;rm -rf x"));
}

TEST(GuiControls, CheckAndRadioClicks) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    std::vector<int> commands;
    form.Command.Bind([&](CWinControl*, int id, int) { return commands.push_back(id), 0; });
    QTest::mouseClick(form.check.Widget(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(form.check.IsChecked());
    QTest::mouseClick(form.radio.Widget(), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(form.radio.Widget(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(form.radio.IsChecked()) << "a click never unchecks a radio box";
    EXPECT_EQ(commands, (std::vector<int>{104, 105, 105}));
}

// What a canvas gives every painter: a back buffer cleared to the back colour, a QPainter
// on it, text measured in its font, and a copy onto another canvas.
TEST(GuiPainter, BackBufferClearsMeasuresAndCopies) {
    TestForm form;
    ASSERT_TRUE(form.Create());
    rg_painter& c = form.canvas;
    c.backColour = 0x0000FF; // red in COLORREF
    c.Clear();
    const QImage& img = c.BackBuffer();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), QColor(255, 0, 0));
    c.BeginPaint()->fillRect(QRect(10, 10, 10, 5), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(15, 12), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(20, 12), QColor(255, 0, 0));

    EXPECT_GT(c.MeasureText(QStringLiteral("国aA永")).height(), 0);
    rg_painter loose;
    EXPECT_EQ(loose.MeasureText(QStringLiteral("x")), QSize(0, 0));

    rg_painter view;
    ASSERT_TRUE(view.CreateInContainer(form, 0, 0, 100, 50, 120));
    c.CopyTo(view);
    EXPECT_EQ(view.BackBuffer().pixelColor(15, 12), QColor(0, 255, 0));
    EXPECT_EQ(view.BackBuffer().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(ColorRefFromColor(ColorFromColorRef(0x123456)), 0x123456u);
}

namespace {
class RecordingServices : public PlatformServices {
public:
    QStringList opened;
    bool ShellOpen(const QString& target) override { return opened << target, true; }
};
} // namespace

TEST(GuiControls, HyperlinkColoursFollowHoverAndVisit) {
    auto previous = SetPlatformServices(std::make_unique<RecordingServices>());
    auto* services = static_cast<RecordingServices*>(&Platform());
    TestForm form;
    ASSERT_TRUE(form.Create());
    rg_hyperlink_box link;
    link.SetText(QStringLiteral("帮助"));
    link.SetAddress(QStringLiteral("https://example.test/help"));
    link.SetColours(0x00A800, 0x111111, 0xFF2FA7);
    ASSERT_TRUE(link.CreateInContainer(form, 0, 0, 80, 20, 130));
    EXPECT_EQ(link.CurrentTextColour(), 0x00A800);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(link.Widget(), &enter);
    EXPECT_EQ(link.CurrentTextColour(), 0xFF2FA7);
    QTest::mousePress(link.Widget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(services->opened, QStringList{QStringLiteral("https://example.test/help")});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link.Widget(), &leave);
    EXPECT_EQ(link.CurrentTextColour(), 0x111111) << "visited once opened";
    SetPlatformServices(std::move(previous));
}

TEST(GuiControls, TooltipShowsOnlyWhatATooltipCanShow) {
    const QString manyLines = QStringLiteral("line\r\n").repeated(100);
    const QString face = QString::fromUcs4(U"\U0001F600");
    struct Case {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("短提示"), QStringLiteral("短提示")},
        {QString(kTooltipMaxChars, u'x'), QString(kTooltipMaxChars, u'x')},
        {QString(kTooltipMaxChars + 1, u'x'), QString(kTooltipMaxChars, u'x') + QChar(0x2026)},
        {manyLines, QStringLiteral("line\r\n").repeated(kTooltipMaxLines - 1) +
                        QStringLiteral("line") + QChar(0x2026)},
        // A character of two code units at the cut goes whole or not at all.
        {QString(kTooltipMaxChars - 1, u'x') + face + u'y',
         QString(kTooltipMaxChars - 1, u'x') + QChar(0x2026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowableTooltip(c.text), c.shown) << c.text.left(20).toStdString();

    // Set before and after the window exists: the control keeps the whole text.
    const QString huge = QString(8 * 1024 * 1024, u'新');
    TestForm form;
    ASSERT_TRUE(form.Create());
    rg_hyperlink_box early, late;
    early.SetTooltip(huge);
    ASSERT_TRUE(early.CreateInContainer(form, 0, 0, 80, 20, 131));
    ASSERT_TRUE(late.CreateInContainer(form, 0, 30, 80, 20, 132));
    late.SetTooltip(huge);
    for (rg_hyperlink_box* link : {&early, &late}) {
        EXPECT_EQ(link->Widget()->toolTip().size(), kTooltipMaxChars + 1);
        EXPECT_EQ(link->Tooltip(), huge);
    }
}

TEST(GuiForms, PlaceInWorkAreaKeepsTheWholeWindowOnTheScreen) {
    const QRect panelled(0, 0, 1366, 728); // 1366 x 768 less a 40-pixel panel
    const QMargins frame(1, 30, 1, 1);     // borders and a title bar
    struct Case {
        QSize client;
        QRect area;
        QSize expected;
    } cases[] = {
        {{1120, 720}, panelled, {1120, 697}},                 // too tall: shrunk
        {{916, 695}, panelled, {916, 695}},                   // fits: as designed
        {{2000, 900}, QRect(0, 0, 1280, 600), {1278, 569}},   // both ways
        {{640, 480}, QRect(100, 50, 1920, 1000), {640, 480}}, // the area need not start at 0
    };
    for (const Case& c : cases) {
        const QRect r = PlaceInWorkArea(c.client, c.area, frame);
        EXPECT_EQ(r.size(), c.expected) << c.client.width() << "x" << c.client.height();
        EXPECT_TRUE(c.area.contains(r.marginsAdded(frame)));
        EXPECT_LE(std::abs(r.marginsAdded(frame).center().x() - c.area.center().x()), 1);
    }
}

TEST(GuiForms, PlacedOnAnOwnerNearTheEdgeTheWindowStaysOnTheScreen) {
    const QRect area(0, 0, 1280, 760);
    const QMargins frame(1, 30, 1, 1);
    struct Case {
        QPoint centre;
        QSize client;
    } cases[] = {
        {{1200, 700}, {842, 908}}, // the folder picker on a main window at the corner
        {{50, 20}, {400, 300}},
        {{640, 380}, {1326, 915}}, // wider and taller than the screen
    };
    for (const Case& c : cases) {
        const QRect r = PlaceInWorkArea(c.client, area, frame, c.centre);
        EXPECT_TRUE(area.contains(r.marginsAdded(frame))) << c.centre.x() << "," << c.centre.y();
        EXPECT_EQ(r.size(), c.client.boundedTo(QSize(1278, 729)));
    }
    // Where it fits around the owner's centre, it stays centred there.
    EXPECT_EQ(PlaceInWorkArea({400, 300}, area, frame, {640, 380}).marginsAdded(frame).center(),
              QPoint(640, 380));
}

namespace {
// What Qt does at its own scale f: a device length n reads as round(n / f) logical pixels,
// and a logical length l shows as round(l * f) device pixels.
int ReadLogical(int n, double f) {
    return qRound(n * (1.0 / f));
}
int ShownDevice(int l, double f) {
    return qRound(l * f);
}
} // namespace

// At Qt's own scale the screen and the frame reach the program rounded to logical pixels; a
// window placed there must still lie whole on the screen in device pixels, as the window
// system shows it: on 1280 x 800 at 1.5 the frame 1, 20, 1, 5 reads as 1, 13, 1, 3, the work
// area as 853 x 533, and a client of 517 logical pixels shows as 776.
TEST(GuiForms, PlacedAtQtsOwnScaleTheWindowLiesWholeOnTheScreenInDevicePixels) {
    struct Screen {
        QSize device;
        QMargins frame; // device pixels, as the window manager sets them
    } screens[] = {
        {{1280, 800}, {1, 20, 1, 5}},  {{1280, 800}, {4, 31, 4, 4}}, {{1366, 768}, {1, 20, 1, 5}},
        {{1920, 1080}, {1, 20, 1, 5}}, {{1279, 799}, {2, 19, 2, 4}}, {{801, 601}, {3, 23, 3, 3}},
    };
    const QSize clients[] = {{916, 695}, {1374, 1043}, {842, 908}, {400, 300}, {5000, 20}};
    for (const double f : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
        const DeviceScale scale{f, QPoint(0, 0)};
        for (const Screen& s : screens) {
            const QRect area(0, 0, ReadLogical(s.device.width(), f),
                             ReadLogical(s.device.height(), f));
            const QMargins frame(ReadLogical(s.frame.left(), f), ReadLogical(s.frame.top(), f),
                                 ReadLogical(s.frame.right(), f), ReadLogical(s.frame.bottom(), f));
            for (const QSize& client : clients) {
                for (const QPoint& centre : {area.center(), QPoint(area.right(), 0)}) {
                    const QRect r = PlaceInWorkArea(client, area, frame, centre, scale);
                    const QRect shown(ShownDevice(r.x(), f), ShownDevice(r.y(), f),
                                      ShownDevice(r.width(), f), ShownDevice(r.height(), f));
                    const QRect whole = shown.marginsAdded(s.frame);
                    const std::string name =
                        std::to_string(f) + " " + std::to_string(s.device.width()) + "x" +
                        std::to_string(s.device.height()) + " client " +
                        std::to_string(client.width()) + "x" + std::to_string(client.height());
                    EXPECT_TRUE(QRect(QPoint(0, 0), s.device).contains(whole))
                        << name << ": " << whole.x() << "," << whole.y() << " " << whole.width()
                        << "x" << whole.height();
                    EXPECT_TRUE(FrameInsideWorkArea(r, frame, area, scale)) << name;
                    // Made smaller only where it had to be, and then by no more than the
                    // rounding can take: a few device pixels.
                    const int slack = 6 * int(std::ceil(f));
                    const QSize wanted =
                        QSize(ShownDevice(client.width(), f), ShownDevice(client.height(), f))
                            .grownBy(s.frame);
                    if (wanted.width() <= s.device.width() - slack)
                        EXPECT_EQ(r.width(), client.width()) << name;
                    else
                        EXPECT_GE(whole.width(), s.device.width() - slack) << name;
                    if (wanted.height() <= s.device.height() - slack)
                        EXPECT_EQ(r.height(), client.height()) << name;
                    else
                        EXPECT_GE(whole.height(), s.device.height() - slack) << name;
                }
            }
        }
    }
    // The window of the report: placed in logical pixels it seemed to fit and ended at
    // y = 801; it is now one logical pixel shorter.
    const DeviceScale qt15{1.5, QPoint(0, 0)};
    const QRect area(0, 0, 853, 533);
    const QMargins frame(1, 13, 1, 3);
    EXPECT_FALSE(FrameInsideWorkArea(QRect(1, 13, 851, 517), frame, area, qt15));
    EXPECT_TRUE(FrameInsideWorkArea(QRect(1, 13, 851, 517), frame, area)); // at Qt's scale 1
    EXPECT_EQ(PlaceInWorkArea({916, 695}, area, frame, qt15), QRect(1, 13, 850, 516));
    EXPECT_EQ(ClientRoomInWorkArea(area, frame, qt15), QSize(850, 516));
    // At Qt's scale 1 nothing is rounded: as before.
    EXPECT_EQ(PlaceInWorkArea({916, 695}, QRect(0, 0, 1280, 800), {1, 20, 1, 5}),
              QRect(1, 20, 916, 695).translated(181, 40));
}

TEST(GuiForms, AFormTooLargeForTheScreenScrollsItsContentAndAFittingOneIsAsDesigned) {
    WorkAreaGuard guard(QRect(0, 0, 1280, 800));
    SizedForm large(QSize(1374, 1042)); // the main window at 1.5x
    ASSERT_TRUE(large.Create());
    large.ShowForm();
    QWidget* window = large.Widget();
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(window->frameGeometry()));
    QScrollArea* scroll = large.ContentScrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->geometry(), window->rect());
    // The controls keep their designed places, inside the scrolled content.
    EXPECT_EQ(large.bottomRight.Widget()->geometry(), QRect(1294, 1022, 80, 20));
    EXPECT_EQ(scroll->widget()->size(), QSize(1374, 1042));
    EXPECT_TRUE(large.bottomRight.Widget()->isVisibleTo(window));
    EXPECT_FALSE(large.hidden.Widget()->isVisibleTo(window));
    EXPECT_EQ(large.ChildById(102), &large.bottomRight);
    // The far corner can be scrolled into view, the near one back again.
    scroll->ensureWidgetVisible(large.bottomRight.Widget(), 0, 0);
    const QRect seen(large.bottomRight.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)),
                     large.bottomRight.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(seen));
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    scroll->ensureWidgetVisible(large.topLeft.Widget(), 0, 0);
    EXPECT_EQ(large.topLeft.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(0, 0));
    // A larger window later: the scroll area follows it.
    window->resize(1200, 700);
    EXPECT_EQ(scroll->geometry(), window->rect());

    SizedForm small(QSize(400, 300));
    ASSERT_TRUE(small.Create());
    EXPECT_EQ(small.ContentScrollArea(), nullptr);
    EXPECT_EQ(small.Widget()->size(), QSize(400, 300));
    EXPECT_EQ(small.bottomRight.Widget()->parentWidget(), small.Widget());
    EXPECT_EQ(small.Widget()->geometry().center(), QRect(0, 0, 1280, 800).center());

    // An owned form is centred on its owner and kept on the screen as well.
    SizedForm owned(QSize(842, 908)); // the folder picker at 1.5x
    large.Widget()->move(600, 400);
    ASSERT_TRUE(owned.Create(&large));
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(owned.Widget()->frameGeometry()));
    EXPECT_NE(owned.ContentScrollArea(), nullptr);

    // A form that lays itself out again is made smaller instead.
    SizedForm reflowing(QSize(1326, 915)); // the help box at 1.5x
    reflowing.SetKeepInsideWorkArea(true);
    ASSERT_TRUE(reflowing.Create());
    EXPECT_EQ(reflowing.ContentScrollArea(), nullptr);
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(reflowing.Widget()->frameGeometry()));
}

TEST(GuiForms, AScrolledClientKeepsTheLengthThatFitsAndTakesTheScrollBarBesideIt) {
    const QSize bars(15, 13);
    const QSize room(1278, 775); // 1280 x 800 less a frame of 1, 1, 20, 5
    struct Case {
        QSize designed, expected;
    } cases[] = {
        {{842, 908}, {857, 775}},    // too tall: as wide as designed plus the vertical bar
        {{1400, 500}, {1278, 513}},  // too wide: as tall as designed plus the horizontal bar
        {{1374, 1042}, {1278, 775}}, // neither way: the whole room
        {{1270, 900}, {1278, 775}},  // the bar does not fit beside it: both ways scroll
        {{1278, 1000}, {1278, 775}}, // exactly as wide as the room
        {{600, 400}, {600, 400}},    // fits: as designed
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollingClientSize(c.designed, bars, room), c.expected)
            << c.designed.width() << "x" << c.designed.height();
}

// A form too tall (or too wide) for the screen gets a window that still shows its whole
// width (height): the scroll bar goes beside the content, not over it, and only the
// direction that does not fit scrolls.
TEST(GuiForms, AFormThatDoesNotFitOneWayScrollsOnlyThatWay) {
    const QRect area(0, 0, 1280, 800);
    WorkAreaGuard guard(area);
    struct Case {
        QSize designed;
        bool scrollsAcross, scrollsDown;
    } cases[] = {
        {{842, 908}, false, true}, // the folder picker at 1.5x
        {{1400, 500}, true, false},
        {{1374, 1042}, true, true}, // the main window at 1.5x
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.designed.width()) + "x" + std::to_string(c.designed.height());
        SizedForm form(c.designed);
        ASSERT_TRUE(form.Create()) << name;
        form.ShowForm();
        QCoreApplication::processEvents(); // the scroll bars show or hide from posted events
        QScrollArea* scroll = form.ContentScrollArea();
        ASSERT_NE(scroll, nullptr) << name;
        EXPECT_TRUE(area.contains(form.Widget()->frameGeometry())) << name;
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.scrollsAcross) << name;
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrollsDown) << name;
        const QSize view = scroll->viewport()->size();
        // The length that fits shows whole: the far corner's control is not cut there.
        if (!c.scrollsAcross) {
            EXPECT_GE(view.width(), c.designed.width()) << name;
        }
        if (!c.scrollsDown) {
            EXPECT_GE(view.height(), c.designed.height()) << name;
        }
        if (c.scrollsDown && !c.scrollsAcross) {
            EXPECT_EQ(form.Widget()->frameGeometry().height(), area.height()) << name;
            EXPECT_EQ(view.width(), c.designed.width()) << name; // no room wasted either
        }
    }
}

// A window the user makes smaller than its design keeps the design and scrolls it, as one
// too large for the screen does; one that lays itself out again follows its size instead.
TEST(GuiForms, AFormMadeSmallerThanItsDesignScrollsToEveryControl) {
    WorkAreaGuard guard(QRect(0, 0, 1280, 800));
    SizedForm form(QSize(600, 400));
    ASSERT_TRUE(form.Create());
    form.ShowForm();
    ASSERT_EQ(form.ContentScrollArea(), nullptr);
    form.Widget()->resize(300, 200);
    QCoreApplication::processEvents();
    QScrollArea* scroll = form.ContentScrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->geometry(), form.Widget()->rect());
    EXPECT_EQ(scroll->widget()->size(), QSize(600, 400));
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(form.hidden.Widget()->isVisibleTo(form.Widget()));
    scroll->ensureWidgetVisible(form.bottomRight.Widget(), 0, 0);
    const QRect seen(form.bottomRight.Widget()->mapTo(scroll->viewport(), QPoint(0, 0)),
                     form.bottomRight.Widget()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(seen));
    // Made large again, the whole design shows with no scroll bar.
    form.Widget()->resize(700, 500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(form.bottomRight.Widget()->mapTo(form.Widget(), QPoint(0, 0)), QPoint(520, 380));

    SizedForm reflowing(QSize(600, 400));
    reflowing.SetKeepInsideWorkArea(true);
    ASSERT_TRUE(reflowing.Create());
    reflowing.ShowForm();
    reflowing.Widget()->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(reflowing.ContentScrollArea(), nullptr);
}

TEST(GuiPopupMenu, TheTestHookAnswersInPlaceOfTheUserUntilCleared) {
    QMenu menu;
    menu.addAction(QStringLiteral("a"));
    QAction* second = menu.addAction(QStringLiteral("b"));
    QMenu* shown = nullptr;
    QPoint at;
    int calls = 0;
    SetPopupMenuHookForTesting([&](QMenu* m, QPoint p) {
        ++calls;
        shown = m;
        at = p;
        return second;
    });
    EXPECT_EQ(ExecPopupMenu(&menu, QPoint(7, 9)), second);
    EXPECT_EQ(shown, &menu);
    EXPECT_EQ(at, QPoint(7, 9));
    EXPECT_EQ(ExecPopupMenu(nullptr, QPoint()), nullptr);
    EXPECT_EQ(calls, 1);

    // Cleared: the menu shows itself again; closed without a choice it answers null.
    SetPopupMenuHookForTesting(nullptr);
    QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
    EXPECT_EQ(ExecPopupMenu(&menu, QPoint(7, 9)), nullptr);
    EXPECT_EQ(calls, 1);
}
