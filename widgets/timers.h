#pragma once
// Window-less timers: each running timer has a process-wide identifier, and its ticks
// arrive as the Tick event on the thread that started it (the UI thread here).
#include <QPointer>
#include <QString>
#include <cstdint>

#include "framework/base/event.h"

class QTimer;

// rg_VelmarShiZhongLei: timer without a window.
class rg_VelmarShiZhongLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarShiZhongLei";

    int32_t TimerId = 0;  // identifier of the running timer; 0 when none runs
    int32_t Interval = 0; // tick period in ms; 0 when stopped
    QString TimerText;    // free text carried with the timer
    EventBinding<rg_VelmarShiZhongLei*> Tick;

    rg_VelmarShiZhongLei();
    ~rg_VelmarShiZhongLei();
    // A running timer belongs to one object: timers are not copied.
    rg_VelmarShiZhongLei(const rg_VelmarShiZhongLei&) = delete;
    rg_VelmarShiZhongLei& operator=(const rg_VelmarShiZhongLei&) = delete;

    // Starts, restarts (new period) or, below 1, stops the timer; the same period again
    // changes nothing.
    void SetInterval(int milliseconds);
    bool IsRunning() const { return Interval > 0; }

    // Delivers one tick to the timer registered under the identifier; ticks of stopped or
    // destroyed timers are dropped. Returns 0.
    static int TimerProc(int32_t timerId);
    // Whether a timer is registered under the identifier.
    static bool IsRegistered(int32_t timerId);

private:
    QPointer<QTimer> timer_;
};
