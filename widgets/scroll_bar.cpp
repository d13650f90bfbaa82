/*
 * Draws and runs a custom scroll bar with two end boxes, a track and a rounded thumb, whose
 * position runs from 1 to Maximum. Resizes, setters and input handlers change the shared
 * ScrollBarFields and then queue a redraw. Each queued drawing runs ComputeScrollBarMetrics under
 * PositionLock to clamp the position and place the thumb, paints with PaintScrollBar onto the
 * hidden canvas, presents it, and raises PositionChanged when the position differs from the last
 * one reported. Pressing a box or the thumb starts the hold timer, which follows a dragged thumb
 * from the screen cursor and ends the hold once the left button is up. The field struct can also
 * be compared and written to or read from a stream.
 */
#include "widgets/scroll_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/cursor_pos.h"
#include "widgets/draw_kit.h"

// The fields are compared one by one. PixelsPerStep is a computed quotient, so it only has to
// match within 1e-6; every other field must match exactly.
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
    // LoadFromStream reads the same fields in the same order. Adding or moving a field in one list
    // but not the other shifts every later value.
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

namespace {
// kFill fills every box and the thumb, kLit outlines the highlighted part, and kFrame outlines the
// others.
constexpr uint32_t kBack = 0xECECEC, kFill = 0xEEF5FF, kLit = 0x8050FF, kFrame = 0xB99D7F;

// The bar's rounding up: the truncated quotient, plus 1 unless it is whole. Saturates
// instead of overflowing on huge quotients.
int StepCeil(double q) {
    // The clamp keeps the result inside int range before the cast.
    q = std::clamp(q, -2.0e9, 2.0e9);
    const double t = std::trunc(q);
    // For example, q = 6.5 gives t = 6 and so 7, while q = 7.0 stays 7.
    return t == q ? int(t) : int(t) + 1;
}

int ClampPosition(int64_t p, int maximum) {
    // The position is taken as int64 so callers can add or subtract ArrowStep without int
    // overflow. A Maximum below 1 leaves only the range 1..1, so a maximum of 0 gives 1.
    return int(std::clamp<int64_t>(p, 1, std::max(1, maximum)));
}

// Draws along/across the bar: one routine for both directions.
class BarPainter {
public:
    BarPainter(QImage& canvas, bool vertical) : p_(&canvas), vertical_(vertical) {}
    void SetPen(uint32_t colour) { pen_ = ColorFromColorRef(colour); }
    // GDI Rectangle: fill inside, outline on the first and last covered pixels.
    void Rect(int a0, int c0, int a1, int c1) {
        const QRect r = Box(a0, c0, a1, c1);
        if (r.isEmpty()) return;
        // Rectangle takes exclusive right and bottom edges, so adding 1 restores the half-open
        // range: the inclusive corner (15,15) becomes 16,16.
        drawkit::Rectangle(p_, r.left(), r.top(), r.right() + 1, r.bottom() + 1, pen_,
                           ColorFromColorRef(kFill));
    }
    void RoundRect(int a0, int c0, int a1, int c1) {
        const QRect r = Box(a0, c0, a1, c1);
        if (r.isEmpty()) return;
        p_.setPen(pen_);
        p_.setBrush(ColorFromColorRef(kFill));
        // The rectangle is shrunk by one pixel so the rounded outline's far edge lies on the box's
        // last covered pixel, as Rect's does.
        p_.drawRoundedRect(QRectF(r.adjusted(0, 0, -1, -1)), 2.5, 2.5);
    }
    // A line across the bar at a, from c0 up to (not including) c1.
    void Across(int a, int c0, int c1) {
        if (c1 <= c0) return;
        if (vertical_)
            drawkit::Line(p_, c0, a, c1, a, pen_);
        else
            drawkit::Line(p_, a, c0, a, c1, pen_);
    }

private:
    // Half-open along (a) and across (c) ranges become an inclusive QRect. For example, horizontal
    // (0,0,16,16) gives corners (0,0) and (15,15); on a vertical bar a becomes y and c becomes x.
    QRect Box(int a0, int c0, int a1, int c1) const {
        return vertical_ ? QRect(QPoint(c0, a0), QPoint(c1 - 1, a1 - 1))
                         : QRect(QPoint(a0, c0), QPoint(a1 - 1, c1 - 1));
    }
    // The QPainter begins painting on the canvas when it is constructed and ends when this painter
    // is destroyed.
    QPainter p_;
    bool vertical_;
    QColor pen_;
};
} // namespace

void ComputeScrollBarMetrics(ScrollBarFields& f, double dpiFactor) {
    // The track is Length minus both boxes and two more pixels: Length 200 with Thickness 16 gives
    // 166.
    const int track = f.Length - 2 * f.Thickness - 2;
    double length;
    // With Extent above Maximum, the thumb takes the share (Extent - Maximum) / Extent of the
    // track: Extent 400 and Maximum 100 give 166 / 400 * 300 = 124.5, so 124. Otherwise the thumb
    // loses the DPI-scaled ThumbStep pixels per position: Maximum 10 and ThumbStep 5 at factor 1
    // give 166 - 50 = 116, while Maximum 100 gives -334, which is raised to Thickness.
    if (f.Maximum < f.Extent)
        length = double(track) / f.Extent * (double(f.Extent) - f.Maximum);
    else
        length = double(track) - double(f.Maximum) * int(f.ThumbStep * dpiFactor);
    // A negative maximum (or step) makes the thumb longer than its track, with a zero
    // extent even infinite or no number at all: nothing to scroll, so it fills the track.
    // Kept in range before it becomes an int.
    if (!(length <= track)) length = track;
    // The thumb is never shorter than the bar is thick; int() truncates the rest.
    f.ThumbLength = length < f.Thickness ? f.Thickness : int(length);
    // A maximum of 1 or a thumb filling the track leaves nothing to step through: 0, and
    // every user of the step size checks for it.
    const double slack = double(track) - f.ThumbLength;
    // For example, track 166, thumb 16 and Maximum 100 leave slack 150, so 150 / 99 ≈ 1.515 pixels
    // per position.
    f.PixelsPerStep = f.Maximum > 1 && slack > 0 ? slack / (f.Maximum - 1) : 0.0;
    f.Position = ClampPosition(f.Position, f.Maximum);
    // Position 1 puts the thumb right after the start box, at 17 for Thickness 16. Position 100
    // gives round(99 * 1.515) = 150, so 167, and the thumb ends at 183, one pixel before the end
    // box at 184.
    f.ThumbStart = int(std::lround((f.Position - 1) * f.PixelsPerStep)) + f.Thickness + 1;
}

void PaintScrollBar(const ScrollBarFields& f, int part, int pressed, QImage& canvas) {
    // The whole canvas is cleared first, so nothing from the previous drawing remains.
    canvas.fill(ColorFromColorRef(kBack));
    const int th = f.Thickness;
    {
        BarPainter p(canvas, f.Vertical != 0);
        // The start box is at 0 and the end box at Length - Thickness; index i + 1 matches
        // kBarStartBox and kBarEndBox.
        const int boxes[2] = {0, f.Length - th};
        for (int i = 0; i < 2; ++i) {
            const int a = boxes[i];
            const bool lit = part == i + 1;
            p.SetPen(lit ? kLit : kFrame);
            p.Rect(a, 0, a + th, th);
            auto inset = [&](int k) { p.Rect(a + k, k, a + th - k, th - k); };
            // A pressed, highlighted box gets three nested outlines, any other box one. Thickness
            // 16 gives insets 2, 4 and 6 when pressed, and 3 otherwise.
            if (lit && pressed) {
                inset(th / 8);
                inset(th / 4);
                inset(int(th / 2.66));
            } else {
                inset(int(th / 5.33));
            }
        }
        p.SetPen(part == kBarThumb ? kLit : kFrame);
        p.RoundRect(f.ThumbStart, 0, f.ThumbStart + f.ThumbLength, th);
        const int c = f.ThumbStart + f.ThumbLength / 2;
        if (f.ThumbLength >= 11) {
            for (int d : {-4, -2, 0, 2, 4})
                p.Across(c + d, 0, th);
        } else {
            p.Across(c - 1, 0, th);
            p.Across(c, 0, th);
        }
    }
}

int ScrollBarTrackJump(const ScrollBarFields& f, int c) {
    if (f.PixelsPerStep <= 0) return f.Position; // the thumb cannot travel
    // Before the thumb, the count starts from the pixel after the start box; after it, the thumb's
    // length is taken off too. With Thickness 16, ThumbLength 40 and PixelsPerStep 2, c = 30 gives
    // 13 / 2 = 6.5, so 7, and c = 120 gives 63 / 2 = 31.5, so 32. Nothing is clamped here; the
    // next drawing clamps the result to 1..Maximum.
    if (c < f.ThumbStart) return StepCeil((c - f.Thickness - 1) / f.PixelsPerStep);
    return StepCeil((c - f.Thickness - f.ThumbLength - 1) / f.PixelsPerStep);
}

rg_VelmarGunDongTiao1::rg_VelmarGunDongTiao1() = default;

rg_VelmarGunDongTiao1::~rg_VelmarGunDongTiao1() = default;

void rg_VelmarGunDongTiao1::CreateExtraChildren() {
    const QString tip = QStringLiteral("单击空白处可以定位该位置，右击方框可以定位到开头或末尾");
    DrawCanvas.SetTooltip(tip);
    ViewCanvas.SetTooltip(tip);
    // Each tick calls OnHoldTimer; the binding is tied to ReceiverRef().
    HoldTimer.Tick.Bind([this](CWinControl*) { return OnHoldTimer(), 0; }, ReceiverRef());
    HoldTimer.CreateInContainer(*this, 0, 0, 0, 0, 102);
}

void rg_VelmarGunDongTiao1::OnResized() {
    // Only Length and Thickness change here; thumb size and placement are recomputed when the
    // queued drawing runs.
    UpdateTrackMetrics();
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::SetPosition(int position) {
    {
        // The lock is PositionLock, which the direct drawing holds while it clamps and reads the
        // position. The value is not compared, so every call queues a redraw.
        std::lock_guard lock(PositionLock);
        f.Position = position;
    }
    Redraw(0, 0, 0);
}

void rg_VelmarGunDongTiao1::SetMaximum(int maximum) {
    // Nothing is redrawn when the value is unchanged. A new Maximum takes effect, with the
    // position clamped, in the next drawing.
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
    // Without a window both become 0. A vertical bar takes its Length from the height and its
    // Thickness from the width.
    const int w = HasWindow() ? ClientWidth() : 0;
    const int h = HasWindow() ? ClientHeight() : 0;
    f.Length = f.Vertical ? h : w;
    f.Thickness = f.Vertical ? w : h;
}

void rg_VelmarGunDongTiao1::Redraw(int part, int pressed, int direct) {
    // With painting off, nothing is drawn, queued or reported, PositionChanged included.
    if (!f.PaintEnabled) return;
    const CAliveWatch alive = AliveWatch();
    if (direct) {
        {
            std::lock_guard lock(PositionLock);
            ComputeScrollBarMetrics(f, DpiScale());
            // Clamping and painting share one lock, so SetPosition or the wheel cannot change the
            // position between them. Presenting and raising the event happen after the lock is
            // released.
            if (HasWindow() && !DrawBuffer().isNull()) DrawBody(part, pressed);
        }
        if (HasWindow() && !DrawBuffer().isNull()) PresentDrawBuffer();
        // PositionChanged fires only for a clamped position that differs from the last one
        // reported: a wheel turn below 1 that clamps back to 1 raises nothing.
        if (f.Position != f.LastRaisedPosition) {
            f.LastRaisedPosition = f.Position;
            PositionChanged.Raise(*this, f.Position);
        }
        return;
    }
    // Pending window events run first (the pump does nothing inside a paint); one of them
    // may destroy this bar.
    if (!PumpMessages()) return;
    // Each request is two int32 values in 8 bytes, the form RedrawQueue holds.
    QByteArray request(8, '\0');
    const int32_t fields[2] = {part, pressed};
    std::memcpy(request.data(), fields, 8);
    RedrawQueue.append(request);
    // This also covers a PositionChanged handler that calls Redraw during a drawing: its request
    // waits in the queue and the running loop draws it next.
    if (f.QueueBusy) return;                    // the drawing under way takes it in turn
    const rg_HuChiSuoLei queueLock = QueueLock; // shares the lock; outlives this bar
    while (!RedrawQueue.isEmpty()) {
        std::lock_guard lock(queueLock);
        if (f.QueueBusy) return;
        f.QueueBusy = 1;
        // removeAll drops every pending request with the same bytes, merging duplicates: a queue
        // of (0,0), (3,1), (0,0) is drawn as (0,0) and then (3,1).
        const QByteArray next = RedrawQueue.takeFirst();
        RedrawQueue.removeAll(next);
        int32_t taken[2];
        std::memcpy(taken, next.constData(), 8);
        // The drawing runs directly while QueueBusy is 1, so nested requests only join the queue.
        Redraw(taken[0], taken[1], 1);
        if (alive.Gone()) return; // a PositionChanged handler destroyed the bar
        f.QueueBusy = 0;
    }
}

void rg_VelmarGunDongTiao1::DrawBody(int part, int pressed) {
    PaintScrollBar(f, part, pressed, DrawBuffer());
}

int rg_VelmarGunDongTiao1::CursorCoord() const {
    const QPoint p = ScreenCursorPos();
    return f.Vertical ? p.y() : p.x();
}

void rg_VelmarGunDongTiao1::StartHold() {
    // Screen coordinates let a drag keep following the cursor outside the bar. Each tick measures
    // from this start point and start position.
    f.DragStartCoord = CursorCoord();
    f.DragStartPosition = f.Position;
    f.Holding = 1;
    HoldTimer.SetInterval(30);
}

int rg_VelmarGunDongTiao1::OnLeftDown(int x, int y, int modifiers) {
    const CAliveWatch alive = AliveWatch();
    const int c = f.Vertical ? y : x;
    // With Thickness 16 and Length 200, c from 0 to 15 is the start box and 185 to 199 the end
    // box; 184 and below go to the track and thumb tests.
    if (c < f.Thickness) {
        f.PressedPart = kBarStartBox;
        // The int64 arithmetic cannot overflow before the clamp.
        f.Position = ClampPosition(int64_t(f.Position) - f.ArrowStep, f.Maximum);
        Redraw(kBarStartBox, 1, 0);
        // A PositionChanged handler run by the drawing may destroy the bar, so return before
        // touching any field.
        if (alive.Gone()) return 0;
        // For a box the timer only waits for the release, to clear the highlight: OnHoldTimer
        // moves only a held thumb.
        StartHold();
    } else if (c > f.Length - f.Thickness) {
        f.PressedPart = kBarEndBox;
        f.Position = ClampPosition(int64_t(f.Position) + f.ArrowStep, f.Maximum);
        Redraw(kBarEndBox, 1, 0);
        if (alive.Gone()) return 0;
        StartHold();
    } else if (c < f.ThumbStart || c > f.ThumbStart + f.ThumbLength) {
        f.PressedPart = kBarTrack;
        // A track press jumps once, with no hold.
        f.Position = ScrollBarTrackJump(f, c);
        Redraw(0, 0, 0);
        if (alive.Gone()) return 0;
    } else {
        f.PressedPart = kBarThumb;
        // The thumb does not move until a timer tick sees the cursor move.
        f.ThumbDragged = 1;
        StartHold();
    }
    // BarPressed is raised for every press that the bar survives.
    BarPressed.Raise(*this, x, y, modifiers);
    return 0;
}

void rg_VelmarGunDongTiao1::OnHoldTimer() {
    LeftButtonDown();
    if (!LeftButtonDown()) { // the second answer counts
        // On release the timer interval goes to 0 and the hold ends. DragFinished is raised only
        // after a thumb drag, then the highlight is cleared.
        HoldTimer.SetInterval(0);
        f.Holding = 0;
        const CAliveWatch alive = AliveWatch();
        if (f.ThumbDragged) {
            f.ThumbDragged = 0;
            DragFinished.Raise(*this);
            if (alive.Gone()) return;
        }
        f.PressedPart = 0;
        Redraw(0, 0, 0);
        return;
    }
    // During a box hold the ticks do nothing more.
    if (!f.Holding || f.PressedPart != kBarThumb) return;
    f.LastCursorCoord = CursorCoord();
    const int64_t d = int64_t(f.LastCursorCoord) - f.DragStartCoord;
    // The step count is rounded up away from the start: with PixelsPerStep 1.5, a cursor 4 pixels
    // before the start gives 4 / 1.5 ≈ 2.67, so 3 positions back. Measuring from the drag's start
    // keeps rounding from adding up across ticks.
    const int64_t steps =
        f.PixelsPerStep > 0 ? StepCeil(double(d < 0 ? -d : d) / f.PixelsPerStep) : 0;
    f.DragTarget = ClampPosition(f.DragStartPosition + (d > 0 ? steps : -steps), f.Maximum);
    // Redraws only when the target position differs from the current one.
    if (f.DragTarget != f.Position) {
        f.Position = f.DragTarget;
        Redraw(kBarThumb, 1, 0);
    }
}

int rg_VelmarGunDongTiao1::OnCanvasLeftDown(int, int x, int y, int modifiers) {
    return OnLeftDown(x, y, modifiers);
}

int rg_VelmarGunDongTiao1::OnCanvasLeftUp(int, int x, int y, int modifiers) {
    // Releasing changes no position; the timer detects the end of a hold.
    BarReleased.Raise(*this, x, y, modifiers);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasRightDown(int, int x, int y, int) {
    const int c = f.Vertical ? y : x;
    // A right press on the start box goes to 1, on the end box to Maximum (clamped when drawn).
    // Elsewhere the position stays, and the redraw highlights whatever PressedPart still holds.
    if (c < f.Thickness) {
        f.PressedPart = kBarStartBox;
        f.Position = 1;
    } else if (c > f.Length - f.Thickness) {
        f.PressedPart = kBarEndBox;
        f.Position = f.Maximum;
    }
    Redraw(f.PressedPart, 1, 0);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasRightUp(int, int, int, int) {
    // Clears the highlight that the right press set.
    f.PressedPart = 0;
    Redraw(0, 0, 0);
    return 0;
}

int rg_VelmarGunDongTiao1::OnCanvasWheel(int, int notches, int, int, int) {
    const int old = f.Position;
    {
        std::lock_guard lock(PositionLock);
        // Each notch moves one position, and positive notches move toward 1: position 10 with 3
        // notches becomes 7. The value is clamped to int range here and to 1..Maximum when drawn.
        f.Position = int(std::clamp<int64_t>(int64_t(old) - notches, INT32_MIN, INT32_MAX));
    }
    Redraw(0, 0, 0);
    return 1; // the bar took the wheel: the area under it does not scroll too
}

int rg_VelmarGunDongTiao1::OnCanvasKeyDown(int, int key, int modifiers) {
    // Returns the raised event's result to the canvas.
    return KeyDown.Raise(this, key, modifiers);
}
