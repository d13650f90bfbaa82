#include "widgets/scroll_bar.h"

#include <QGuiApplication>
#include <cmath>
#include <cstring>
#include <mutex>

#include "framework/gui/colour.h"

bool ScrollBarFields::operator==(const ScrollBarFields& o) const {
    return ArrowStep == o.ArrowStep && Vertical == o.Vertical && Maximum == o.Maximum &&
           Position == o.Position && LastRaisedPosition == o.LastRaisedPosition &&
           DragTarget == o.DragTarget && std::fabs(PixelsPerStep - o.PixelsPerStep) <= 1e-6 &&
           Holding == o.Holding && DragStartCoord == o.DragStartCoord &&
           DragStartPosition == o.DragStartPosition && ThumbLength == o.ThumbLength &&
           ThumbStart == o.ThumbStart && PressedPart == o.PressedPart && Thickness == o.Thickness &&
           Length == o.Length && LastCursorCoord == o.LastCursorCoord &&
           ThumbDragged == o.ThumbDragged && ThumbStep == o.ThumbStep && Extent == o.Extent &&
           QueueBusy == o.QueueBusy && PaintEnabled == o.PaintEnabled;
}

void ScrollBarFields::SaveToStream(CObjectStream& s) const {
    s.WriteAll(ArrowStep, Vertical, Maximum, Position, LastRaisedPosition, DragTarget,
               PixelsPerStep, Holding, DragStartCoord, DragStartPosition, ThumbLength, ThumbStart,
               PressedPart, Thickness, Length, LastCursorCoord, ThumbDragged, ThumbStep, Extent,
               QueueBusy, PaintEnabled);
}

void ScrollBarFields::LoadFromStream(CObjectStream& s) {
    s.ReadAll(ArrowStep, Vertical, Maximum, Position, LastRaisedPosition, DragTarget, PixelsPerStep,
              Holding, DragStartCoord, DragStartPosition, ThumbLength, ThumbStart, PressedPart,
              Thickness, Length, LastCursorCoord, ThumbDragged, ThumbStep, Extent, QueueBusy,
              PaintEnabled);
}

void rg_VelmarGunDongTiao1::CreateExtraChildren() {
    const QString tip = QStringLiteral("单击空白处可以定位该位置，右击方框可以定位到开头或末尾");
    DrawCanvas.SetTooltip(tip);
    ViewCanvas.SetTooltip(tip);
    HoldTimer.Tick.Bind([this](CWinControl*) { return OnHoldTimer(), 0; }, ReceiverRef());
    HoldTimer.CreateInContainer(*this, 0, 0, 0, 0, 102);
}

void rg_VelmarGunDongTiao1::OnResized() {
    UpdateTrackMetrics();
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::SetPosition(int position) {
    {
        std::lock_guard lock(PositionLock);
        f.Position = position;
    }
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::SetMaximum(int maximum) {
    if (maximum == f.Maximum) return;
    f.Maximum = maximum;
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::SetExtent(int extent) {
    if (extent == f.Extent) return;
    f.Extent = extent;
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::UpdateTrackMetrics() {
    const int w = HasWindow() ? ClientWidth() : 0;
    const int h = HasWindow() ? ClientHeight() : 0;
    f.Length = f.Vertical ? h : w;
    f.Thickness = f.Vertical ? w : h;
}

void rg_VelmarGunDongTiao1::Redraw(int part, int pressed, int direct) {
    if (!f.PaintEnabled) return;
    if (direct) {
        DrawNow(part, pressed);
        return;
    }
    // Window messages first: a handler run by the pump may destroy the bar.
    if (!PumpMessages()) return;
    QByteArray request(8, '\0');
    const int32_t fields[2] = {part, pressed};
    std::memcpy(request.data(), fields, sizeof fields);
    RedrawQueue.append(request);
    if (f.QueueBusy) return; // the drawing under way works it off after its own
    const std::weak_ptr<int> alive = AliveToken();
    // A copy shares the lock and outlives the bar should a handler destroy it.
    const rg_HuChiSuoLei lock = QueueLock;
    while (true) {
        QByteArray next;
        {
            std::lock_guard guard(lock);
            if (RedrawQueue.isEmpty() || f.QueueBusy) return;
            f.QueueBusy = 1;
            next = RedrawQueue.takeFirst();
            RedrawQueue.removeAll(next); // identical pending requests are drawn once
        }
        int32_t drawn[2];
        std::memcpy(drawn, next.constData(), sizeof drawn);
        DrawNow(drawn[0], drawn[1]);
        if (alive.expired()) return;
        f.QueueBusy = 0;
    }
}

void rg_VelmarGunDongTiao1::DrawNow(int part, int pressed) {
    {
        std::lock_guard lock(PositionLock);
        f.Position = std::clamp(f.Position, 1, std::max(1, f.Maximum));
    }
    if (HasWindow() && !DrawBuffer().isNull()) {
        DrawBody(part, pressed);
        PresentDrawBuffer();
    }
    if (f.Position != f.LastRaisedPosition) {
        f.LastRaisedPosition = f.Position;
        PositionChanged.Raise(*this, f.Position);
    }
}

void rg_VelmarGunDongTiao1::DrawBody(int, int) {
    DrawBuffer().fill(ColorFromColorRef(0xECECEC));
}

int rg_VelmarGunDongTiao1::OnLeftDown(int x, int y, int modifiers) {
    BarPressed.Raise(*this, x, y, modifiers);
    return 0;
}

void rg_VelmarGunDongTiao1::OnHoldTimer() {
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
    HoldTimer.SetInterval(0);
    f.Holding = 0;
    const std::weak_ptr<int> alive = AliveToken();
    if (f.ThumbDragged) {
        f.ThumbDragged = 0;
        DragFinished.Raise(*this);
        if (alive.expired()) return;
    }
    f.PressedPart = 0;
    Redraw(0, 0, 0);
}

int rg_VelmarGunDongTiao1::OnCanvasLeftDown(int, int x, int y, int modifiers) {
    return OnLeftDown(x, y, modifiers);
}

int rg_VelmarGunDongTiao1::OnCanvasLeftUp(int, int x, int y, int modifiers) {
    BarReleased.Raise(*this, x, y, modifiers);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasRightDown(int, int x, int y, int) {
    const int p = f.Vertical ? y : x;
    if (p < f.Thickness) {
        f.PressedPart = 1;
        f.Position = 1;
    } else if (p > f.Length - f.Thickness) {
        f.PressedPart = 2;
        f.Position = f.Maximum;
    }
    Redraw(f.PressedPart, 1, 0);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasRightUp(int, int, int, int) {
    f.PressedPart = 0;
    Redraw(0, 0, 0);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasWheel(int, int notches, int, int, int) {
    const int old = f.Position;
    {
        std::lock_guard lock(PositionLock);
        f.Position = old - notches;
    }
    Redraw(0, 0, 0);
    return 1; // the bar took the wheel: the area under it does not scroll too
}
