/*
 * Tests the timer class and the hover watcher built on it. SetInterval starts, keeps, restarts or
 * stops the timer, and a static registry keyed by TimerId lets TimerProc drop ticks whose
 * identifier is no longer registered, even when the timer is destroyed in its own tick. The hover
 * fixture places two children side by side and replaces the screen cursor with a point the tests
 * move. HoverLog records every MoveIn and MoveOut with its control and parameter. Entering a
 * control starts the poll timer, and leaving raises MoveOut and stops it.
 */
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "support/wait_until.h"
#include "widgets/cursor_pos.h"
#include "widgets/hover.h"
#include "widgets/timers.h"

using testsupport::WaitUntil;

TEST(Timer, TicksAndIntervalChanges) {
    rg_VelmarShiZhongLei timer;
    int ticks = 0;
    timer.Tick.Bind([&](rg_VelmarShiZhongLei* source) {
        EXPECT_EQ(source, &timer);
        ++ticks;
        return 0;
    });
    timer.SetInterval(0); // stopped timer: nothing
    EXPECT_EQ(timer.TimerId, 0);
    timer.SetInterval(10);
    const int32_t id = timer.TimerId;
    EXPECT_NE(id, 0);
    EXPECT_TRUE(rg_VelmarShiZhongLei::IsRegistered(id));
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 2; }));
    timer.SetInterval(10); // the same period keeps the timer
    EXPECT_EQ(timer.TimerId, id);
    timer.SetInterval(15); // a new period restarts it under a new identifier
    const int32_t restarted = timer.TimerId;
    EXPECT_NE(restarted, id);
    EXPECT_FALSE(rg_VelmarShiZhongLei::IsRegistered(id));
    timer.SetInterval(0);
    EXPECT_EQ(timer.TimerId, 0);
    EXPECT_EQ(timer.Interval, 0);
    // Ticks still on their way for the stopped timer are dropped.
    const int before = ticks;
    // Calling TimerProc directly with both old identifiers plays the part of ticks that arrive
    // late.
    rg_VelmarShiZhongLei::TimerProc(id);
    rg_VelmarShiZhongLei::TimerProc(restarted);
    EXPECT_EQ(ticks, before);
}

TEST(Timer, DestroyedInsideItsOwnTick) {
    auto timer = std::make_unique<rg_VelmarShiZhongLei>();
    int ticks = 0;
    timer->Tick.Bind([&](rg_VelmarShiZhongLei*) {
        ++ticks;
        // Destroys the timer from inside its own Tick handler.
        timer.reset();
        return 0;
    });
    timer->SetInterval(5);
    const int32_t id = timer->TimerId;
    EXPECT_TRUE(WaitUntil([&] { return !timer; }));
    EXPECT_FALSE(rg_VelmarShiZhongLei::IsRegistered(id));
    EXPECT_EQ(rg_VelmarShiZhongLei::TimerProc(id), 0); // a late tick is dropped
    EXPECT_EQ(ticks, 1);
}

namespace {
struct HoverLog {
    std::vector<std::pair<char, QWidget*>> events;
    std::vector<int> params;
    void Attach(rg_VelmarYiRuYiChuShiJianLei& h) {
        h.MoveIn.Bind([this](QWidget* c, QWidget* again, int param) {
            EXPECT_EQ(c, again);
            events.push_back({'I', c});
            params.push_back(param);
            return 0;
        });
        h.MoveOut.Bind([this](QWidget* c, QWidget* again, int param) {
            EXPECT_EQ(c, again);
            events.push_back({'O', c});
            params.push_back(param);
            return 0;
        });
    }
};

class Hover : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(200, 100);
        a.setGeometry(0, 0, 50, 20);
        b.setGeometry(60, 0, 50, 20);
        SetScreenCursorHookForTesting([this] { return cursor; });
        log.Attach(hover);
    }
    void TearDown() override { SetScreenCursorHookForTesting(nullptr); }
    QWidget parent;
    QWidget a{&parent}, b{&parent};
    // The starting point lies far from both children: the poll measures the cursor's movement
    // since entry, not this absolute position.
    QPoint cursor{500, 500};
    rg_VelmarYiRuYiChuShiJianLei hover;
    HoverLog log;
};
} // namespace

TEST_F(Hover, MoveInThenOutWhenAnotherControlIsEntered) {
    EXPECT_EQ(hover.OnMouseMove(&a, 5, 5), 1);
    EXPECT_EQ(hover.Inside, 1);
    EXPECT_TRUE(hover.PollTimer.IsRunning());
    EXPECT_EQ(hover.OnMouseMove(&a, 6, 6), 0); // same control, not moved: nothing
    EXPECT_EQ(hover.OnMouseMove(&b, 5, 5), 1);
    using E = std::pair<char, QWidget*>;
    EXPECT_EQ(log.events, (std::vector<E>{{'I', &a}, {'O', &a}, {'I', &b}}));
    // Each event carries parameter 0.
    EXPECT_EQ(log.params, (std::vector<int>{0, 0, 0}));
}

TEST_F(Hover, PointsOutsideRaiseNothing) {
    // The hit area is half-open, x in [0, 50) and y in [0, 20), so 50 and 20 already lie outside.
    const QPoint outside[] = {{-1, 5}, {50, 5}, {5, -1}, {5, 20}};
    for (const QPoint& p : outside)
        EXPECT_EQ(hover.OnMouseMove(&a, p.x(), p.y()), 0);
    EXPECT_TRUE(log.events.empty());
    hover.ToleranceX = 2; // tolerances widen the hit area
    // With ToleranceX at 2, x = 51 now counts as a hit on the 50-wide control.
    EXPECT_EQ(hover.OnMouseMove(&a, 51, 5), 1);
}

TEST_F(Hover, PollNoticesTheCursorLeaving) {
    ASSERT_EQ(hover.OnMouseMove(&a, 5, 5), 1);
    // The poll adds the cursor's movement to the entry point (5, 5), so 5 + 10 = 15 is still
    // within the width of 50.
    cursor += QPoint(10, 0); // x = 15: still inside
    hover.OnPollTick(&hover.PollTimer);
    EXPECT_EQ(log.events.size(), 1u);
    cursor += QPoint(60, 0); // x = 75: outside
    // This time the running poll timer itself must notice the exit, so the wait allows up to 2000.
    EXPECT_TRUE(WaitUntil([&] { return log.events.size() == 2; }, 2000));
    EXPECT_EQ(log.events.back(), std::make_pair('O', &a));
    EXPECT_EQ(hover.Inside, 0);
    EXPECT_FALSE(hover.PollTimer.IsRunning());
}

TEST_F(Hover, LeaveEventsAndMovedControls) {
    ASSERT_EQ(hover.OnMouseMove(&a, 5, 5), 1);
    a.move(0, 30); // moved in its parent: the reference point follows
    EXPECT_EQ(hover.OnMouseMove(&a, 7, 8), 0);
    // A further move on the same control only refreshes the stored top and entry point; it raises
    // no event.
    EXPECT_EQ(hover.ControlTop, 30);
    EXPECT_EQ(hover.EntryX, 7);
    hover.OnMouseLeave(&b); // not the watched one
    EXPECT_EQ(log.events.size(), 1u);
    hover.OnMouseLeave(&a);
    EXPECT_EQ(log.events.back(), std::make_pair('O', &a));
}

TEST(HoverLifetime, DestroyedWhileWatchingRaisesNothing) {
    QWidget control;
    control.resize(40, 40);
    int outs = 0;
    int32_t pollId = 0;
    {
        rg_VelmarYiRuYiChuShiJianLei hover;
        hover.MoveOut.Bind([&](QWidget*, QWidget*, int) { return ++outs; });
        ASSERT_EQ(hover.OnMouseMove(&control, 1, 1), 1);
        pollId = hover.PollTimer.TimerId;
    }
    // The hover's destructor stopped and unregistered its poll timer, so the late tick below
    // reaches no MoveOut.
    EXPECT_FALSE(rg_VelmarShiZhongLei::IsRegistered(pollId));
    rg_VelmarShiZhongLei::TimerProc(pollId);
    EXPECT_EQ(outs, 0);
}
