/*
 * Watches the mouse entering and leaving controls. Mouse moves start a watch on a control, store a
 * reference point and raise MoveIn. The poll timer then converts screen cursor movement into
 * control coordinates and ends the watch once the cursor falls outside. A leave event ends it as
 * well. EndWatch raises MoveOut. WatchedControl, Inside and the reference fields are shared by all
 * of these steps.
 */
#include "widgets/hover.h"

#include "widgets/cursor_pos.h"
#include "widgets/window_geometry.h"

rg_VelmarYiRuYiChuShiJianLei::rg_VelmarYiRuYiChuShiJianLei() {
    // Ticks reach OnPollTick through receiver_, which the destructor marks before the events are
    // unbound.
    PollTimer.Tick.Bind(
        [this](rg_VelmarShiZhongLei* source) {
            OnPollTick(source);
            return 0;
        },
        receiver_.ReceiverRef());
}

rg_VelmarYiRuYiChuShiJianLei::~rg_VelmarYiRuYiChuShiJianLei() {
    // Destroyed while watching: the poll stops without a MoveOut.
    receiver_.MarkDestroying();
    MoveOut.Unbind();
    MoveIn.Unbind();
}

int rg_VelmarYiRuYiChuShiJianLei::HitTest(int x, int y, const QWidget* control) const {
    const rg_JuXingLei r = GetWindowRectangle(control, true, false);
    // For a width of 100 and ToleranceX 0, x from 0 to 99 is inside. ToleranceX 5 stretches that
    // to 104.
    if (x < 0 || x > r.Width() + ToleranceX - 1) return 1;
    if (y < 0 || y > r.Height() + ToleranceY - 1) return 1;
    return 0;
}

int rg_VelmarYiRuYiChuShiJianLei::OnMouseMove(QWidget* control, int x, int y, int) {
    if (PollTimer.IsRunning()) {
        // While watching, a move over a different control falls through, ends the old watch with
        // MoveOut and starts the new one.
        if (control != WatchedControl && WatchedControl) {
            // another control: leave the old one below
        } else if (!WatchedControl && control) {
            return 0;
        } else {
            if (!control) return 0;
            // If the control has moved in its parent, the old cursor offsets no longer map to it,
            // so the reference is taken again.
            if (control->x() == ControlLeft && control->y() == ControlTop) return 0;
            TakeReference(control, x, y);
            return 0;
        }
    }
    if (!control || HitTest(x, y, control) != 0) return 0;
    // Interval 0 stops the poll before the old watch ends, so no tick can fire in between.
    PollTimer.SetInterval(0);
    if (WatchedControl) EndWatch();
    WatchedControl = control;
    TakeReference(control, x, y);
    EventParam = 0;
    PollTimer.SetInterval(50);
    Inside = 1;
    MoveIn.Raise(control, control, EventParam);
    return 1;
}

void rg_VelmarYiRuYiChuShiJianLei::TakeReference(QWidget* control, int x, int y) {
    ControlLeft = control->x();
    ControlTop = control->y();
    EntryX = x;
    EntryY = y;
    const QPoint cursor = ScreenCursorPos();
    EntryCursorX = cursor.x();
    EntryCursorY = cursor.y();
}

void rg_VelmarYiRuYiChuShiJianLei::OnMouseLeave(QWidget* control) {
    if (!control || control != WatchedControl) return;
    PollTimer.SetInterval(0);
    EndWatch();
}

void rg_VelmarYiRuYiChuShiJianLei::OnPollTick(rg_VelmarShiZhongLei* source) {
    if (source != &PollTimer) return;
    QWidget* control = WatchedControl;
    if (control) {
        const QPoint cursor = ScreenCursorPos();
        // The control-relative position is rebuilt from the cursor's movement since entry.
        // Entering at (10,5), a cursor 95 pixels further right gives (105,5), which is outside a
        // 100-wide control.
        const int x = EntryX + cursor.x() - EntryCursorX;
        const int y = EntryY + cursor.y() - EntryCursorY;
        if (HitTest(x, y, control) == 0) return;
    }
    // Outside, or the watched control is gone.
    PollTimer.SetInterval(0);
    EndWatch();
}

void rg_VelmarYiRuYiChuShiJianLei::EndWatch() {
    QWidget* previous = WatchedControl;
    // The state is cleared before MoveOut fires, so a handler that calls OnMouseMove again finds
    // nothing watched.
    WatchedControl = nullptr;
    Inside = 0;
    if (previous) MoveOut.Raise(previous, previous, EventParam);
}
