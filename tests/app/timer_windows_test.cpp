// The timers that controls hold carry windows of their own: none of them is ever shown, so
// none paints over or takes a press from what lies under it; and one shown all the same
// still lets the press through. Offscreen and on a real X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "app/login_window.h"
#include "support/gui_xdotool.h"
#include "tests/app/app_fixture.h"
#include "trees/tree_box.h"
#include "widgets/colour_chooser.h"
#include "widgets/combo_box.h"
#include "widgets/scroll_bar.h"

using apptest::AppTest;

namespace {
using NamedTimers = std::vector<std::pair<std::string, rg_timer*>>;

// Each timer's parent is shown, and the timer's window is not.
void ExpectHiddenInShownParents(const NamedTimers& timers) {
    QCoreApplication::processEvents();
    for (const auto& [name, timer] : timers) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(timer->HasWindow());
        QWidget* window = timer->Widget();
        ASSERT_TRUE(window->parentWidget() && window->parentWidget()->isVisible());
        EXPECT_FALSE(window->isVisible());
    }
}

// The first widget that a press of the left button reaches (a second press at the same spot
// soon after comes as a double click).
class FirstPressed : public QObject {
public:
    QWidget* widget = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick;
        if (press && !widget) widget = qobject_cast<QWidget*>(watched);
        return false;
    }
};

// Clicks at a point of a shown window, as the window system hands a click to it (a real
// click on X), and gives the widget the press went to.
QWidget* PressedAt(QWidget* top, QPoint at) {
    FirstPressed first;
    qApp->installEventFilter(&first);
    if (testsupport::OnXDisplay()) {
        EXPECT_TRUE(testsupport::XdotoolClickAt(top->mapToGlobal(at)));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return first.widget != nullptr; }));
    } else {
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
    }
    qApp->removeEventFilter(&first);
    return first.widget;
}

// Each timer's window, whether hidden as it is made or shown all the same, lets a press at
// its spot through to what lies under it, and is not the widget found there.
void ExpectPressesPassThrough(const NamedTimers& timers) {
    for (const auto& [name, timer] : timers) {
        SCOPED_TRACE(name);
        QWidget* window = timer->Widget();
        ASSERT_NE(window, nullptr);
        QWidget* top = window->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        ASSERT_TRUE(window->parentWidget()->rect().contains(window->geometry().center()));
        const QPoint at = window->mapTo(top, window->rect().center());
        ASSERT_TRUE(top->rect().contains(at));
        QWidget* under = PressedAt(top, at);
        ASSERT_NE(under, nullptr);
        EXPECT_NE(under, window);
        window->show();
        ASSERT_TRUE(window->isVisible());
        EXPECT_NE(top->childAt(at), window);
        EXPECT_NE(QApplication::widgetAt(top->mapToGlobal(at)), window);
        EXPECT_EQ(PressedAt(top, at), under);
        window->hide();
    }
}
} // namespace

TEST_F(AppTest, NoControlsTimerWindowIsShownWithItsParentAlsoOnX11) {
    rg_ZhuChuangKouLei& w = Open();
    NamedTimers timers;
    for (int id = 101; id <= 136; ++id)
        if (auto* button = dynamic_cast<rg_VelmarAnNiu1*>(w.ChildById(id)))
            timers.emplace_back("main window button " + std::to_string(id), &button->HoverTimer);
    ASSERT_GE(timers.size(), 10u);
    timers.emplace_back("banner logo", &w.Banner.LogoTimer);
    timers.emplace_back("banner news", &w.Banner.NewsTimer);
    ExpectHiddenInShownParents(timers);

    QWidget host;
    host.resize(700, 520);
    rg_VelmarZuGeKuang1 combo;
    ASSERT_TRUE(combo.CreateInContainer(&host, 10, 10, 300, 30));
    rg_VelmarGunDongTiao1 bar;
    ASSERT_TRUE(bar.CreateInContainer(&host, 10, 60, 200, 16));
    rg_VelmarShuXingKuang tree;
    ASSERT_TRUE(tree.CreateInWidget(&host, QRect(10, 100, 500, 350), 0));
    host.show();
    ExpectHiddenInShownParents({{"combo box", &combo.PollTimer},
                                {"scroll bar", &bar.HoldTimer},
                                {"tree box rename", &tree.RenameTimer},
                                {"tree box resize", &tree.ResizeTimer}});

    rg_VelmarYanZhengChuangKouLei login;
    ASSERT_TRUE(login.Create());
    login.ShowForm();
    ExpectHiddenInShownParents({{"login delay 1", &login.DelayTimer1},
                                {"login delay 2", &login.DelayTimer2},
                                {"login ready poll", &login.ReadyPollTimer},
                                {"login go button", &login.GoButton.HoverTimer}});

    // Last: the chooser closes when another window takes the activation.
    rg_VelmarYanSeXuanZeChuangKouLei chooser;
    ASSERT_TRUE(chooser.Create(nullptr));
    chooser.Widget()->show();
    ExpectHiddenInShownParents({{"colour chooser", &chooser.TipTimer},
                                {"colour chooser bar", &chooser.SaturationBar.HoldTimer}});
}

TEST_F(AppTest, ATimersWindowLetsAPressThroughEvenWhenShownAlsoOnX11) {
    rg_ZhuChuangKouLei& w = Open();
    ExpectPressesPassThrough(
        {{"banner logo", &w.Banner.LogoTimer}, {"banner news", &w.Banner.NewsTimer}});
    w.Widget()->hide();

    // An empty tree: a press on its view changes nothing that a later press would meet.
    QWidget host;
    host.resize(520, 370);
    rg_VelmarShuXingKuang tree;
    ASSERT_TRUE(tree.CreateInWidget(&host, QRect(10, 10, 500, 350), 0));
    host.show();
    ExpectPressesPassThrough(
        {{"tree box rename", &tree.RenameTimer}, {"tree box resize", &tree.ResizeTimer}});
}
