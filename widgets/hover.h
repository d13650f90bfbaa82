#pragma once
// Move-in / move-out events of a control: the first mouse move over a control raises
// MoveIn and starts a 50 ms poll of the cursor; when the cursor is found outside (or the
// control reports that the mouse left it) the poll stops and MoveOut follows.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "framework/base/event.h"
#include "widgets/timers.h"

// rg_VelmarYiRuYiChuShiJianLei: move-in / move-out watcher.
class rg_VelmarYiRuYiChuShiJianLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarYiRuYiChuShiJianLei";

    int32_t EntryX = 0, EntryY = 0;             // mouse in control coordinates at the reference
    int32_t EntryCursorX = 0, EntryCursorY = 0; // screen cursor at the same moment
    rg_VelmarShiZhongLei PollTimer;             // runs (50 ms) exactly while a control is watched
    QPointer<QWidget> WatchedControl;
    int32_t EventParam = 0; // last argument of both events; always 0
    int32_t ToleranceY = 0, ToleranceX = 0;
    int32_t Inside = 0;
    int32_t ControlLeft = 0, ControlTop = 0; // watched control's edges in its parent

    // (control, the same control again, EventParam)
    EventBinding<QWidget*, QWidget*, int> MoveOut;
    EventBinding<QWidget*, QWidget*, int> MoveIn;

    rg_VelmarYiRuYiChuShiJianLei();
    ~rg_VelmarYiRuYiChuShiJianLei();
    rg_VelmarYiRuYiChuShiJianLei(const rg_VelmarYiRuYiChuShiJianLei&) = delete;
    rg_VelmarYiRuYiChuShiJianLei& operator=(const rg_VelmarYiRuYiChuShiJianLei&) = delete;

    // A mouse move over the control at (x, y) in its coordinates; 1 when it raised MoveIn.
    int OnMouseMove(QWidget* control, int x, int y, int unused = 0);
    // The control's leave event: the mouse is gone from it at once.
    void OnMouseLeave(QWidget* control);
    // 0 when (x, y) lies inside the control (plus the tolerances), 1 when outside.
    int HitTest(int x, int y, const QWidget* control) const;
    // The poll timer's tick.
    void OnPollTick(rg_VelmarShiZhongLei* source);

private:
    void EndWatch();
    // Remembers where the control is and where mouse and cursor are now: the poll's origin.
    void TakeReference(QWidget* control, int x, int y);
    EventReceiver receiver_;
};
