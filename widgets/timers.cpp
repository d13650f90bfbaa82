/*
 * Window-less timers on QTimer, tied to their ticks through a locked registry from identifier to
 * timer object. SetInterval removes any running identifier, then gives each start a fresh one that
 * the timeout lambda captures. TimerProc raises Tick only while that identifier is still
 * registered, and the destructor stops the timer so its entry is gone first.
 */
#include "widgets/timers.h"

#include <QTimer>
#include <atomic>
#include <map>
#include <mutex>

#include "framework/base/clock.h"
#include "framework/base/mutex.h"
#include "framework/base/random.h"

namespace {

struct TimerRegistry {
    rg_HuChiSuoLei lock;
    std::map<int32_t, rg_VelmarShiZhongLei*> timers;
};

TimerRegistry& Registry() {
    static TimerRegistry registry;
    return registry;
}

// The system picks a window-less timer's identifier; ours count up, positive, skipping 0.
int32_t NextTimerId() {
    static std::atomic<uint32_t> next{0};
    // The mask keeps ids positive; when the masked counter lands on 0, which means no timer, one
    // more step is taken.
    uint32_t id = ++next & 0x7FFFFFFFu;
    if (id == 0) id = ++next & 0x7FFFFFFFu;
    return int32_t(id);
}

} // namespace

rg_VelmarShiZhongLei::rg_VelmarShiZhongLei() {
    // Every new timer reseeds the shared random generator from the tick count.
    RandomSeed(unsigned(GetTickCount64()));
    RandomSeeded() = true;
}

rg_VelmarShiZhongLei::~rg_VelmarShiZhongLei() {
    if (Interval != 0) SetInterval(0);
    Tick.Unbind();
    if (timer_) timer_->deleteLater();
}

void rg_VelmarShiZhongLei::SetInterval(int milliseconds) {
    if (milliseconds == Interval) return;
    if (TimerId != 0) {
        // timer_ is a QPointer, so it reads null if the QTimer was already deleted.
        if (timer_) timer_->stop();
        std::lock_guard guard(Registry().lock);
        Registry().timers.erase(TimerId);
        TimerId = 0;
    }
    Interval = milliseconds;
    if (milliseconds < 1) return;
    if (!timer_) {
        timer_ = new QTimer();
        timer_->setTimerType(Qt::PreciseTimer);
    }
    const int32_t id = NextTimerId();
    // The tick finds its timer through the registry, so a tick already queued for a timer
    // that was stopped or destroyed meanwhile is dropped.
    QObject::disconnect(timer_, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer_, &QTimer::timeout, [id] { TimerProc(id); });
    {
        std::lock_guard guard(Registry().lock);
        TimerId = id;
        Registry().timers[id] = this;
    }
    timer_->start(milliseconds);
}

int rg_VelmarShiZhongLei::TimerProc(int32_t timerId) {
    rg_VelmarShiZhongLei* timer = nullptr;
    {
        std::lock_guard guard(Registry().lock);
        auto it = Registry().timers.find(timerId);
        if (it == Registry().timers.end()) return 0;
        timer = it->second;
    }
    // Raised outside the lock, so a handler may call SetInterval, which takes the lock itself.
    timer->Tick.Raise(timer);
    return 0;
}

bool rg_VelmarShiZhongLei::IsRegistered(int32_t timerId) {
    std::lock_guard guard(Registry().lock);
    return Registry().timers.count(timerId) != 0;
}
