#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <cstdint>

#include "framework/base/event.h"
#include "framework/base/mutex.h"
#include "framework/base/stream.h"
#include "framework/gui/controls.h"
#include "widgets/control_shell.h"

// Fields of the scroll bar in declaration order. The canvases, the hold timer, the two
// locks and the redraw queue belong to the component object, not to this struct.
struct ScrollBarFields {
    int32_t ArrowStep = 1;
    int32_t Vertical = 0;
    int32_t Maximum = 100;
    int32_t Position = 1;
    int32_t LastRaisedPosition = 0;
    int32_t DragTarget = 0;
    double PixelsPerStep = 0;
    int32_t Holding = 0;
    int32_t DragStartCoord = 0;
    int32_t DragStartPosition = 0;
    int32_t ThumbLength = 0;
    int32_t ThumbStart = 0;
    int32_t PressedPart = 0; // 0 none or track, 1 start box, 2 end box, 3 thumb
    int32_t Thickness = 0;
    int32_t Length = 0;
    int32_t LastCursorCoord = 0;
    int32_t ThumbDragged = 0;
    int32_t ThumbStep = 5;
    int32_t Extent = 0;
    int32_t QueueBusy = 0;
    int32_t PaintEnabled = 1;

    bool operator==(const ScrollBarFields& o) const; // PixelsPerStep within 1e-6
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// Parts of the bar a redraw can highlight.
enum ScrollBarPart { kBarTrack = 0, kBarStartBox = 1, kBarEndBox = 2, kBarThumb = 3 };

// The track metrics of one drawing, from Length, Thickness, Maximum, Extent and ThumbStep:
// sets ThumbLength, PixelsPerStep (0 when the thumb cannot travel: a maximum of 1 or no
// slack left on the track), the position clamped to 1..Maximum, and ThumbStart.
void ComputeScrollBarMetrics(ScrollBarFields& f, double dpiFactor);
// Draws the bar over the whole canvas, the given part highlighted, from metrics computed
// before (ComputeScrollBarMetrics).
void PaintScrollBar(const ScrollBarFields& f, int part, int pressed, QImage& canvas);
// The position for a press at c along the bar outside the thumb (the track jump).
int ScrollBarTrackJump(const ScrollBarFields& f, int c);

// scroll bar: end boxes, a track and a rounded thumb; positions 1..Maximum.
class rg_VelmarGunDongTiao1 : public DrawnControlShell {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarGunDongTiao1";

    ScrollBarFields f;
    rg_HuChiSuoLei PositionLock;
    rg_HuChiSuoLei QueueLock;
    QList<QByteArray> RedrawQueue; // 8 bytes each: part, pressed flag

    rg_VelmarGunDongTiao1();
    ~rg_VelmarGunDongTiao1() override;

    void SetPosition(int position);
    void SetMaximum(int maximum);
    void SetExtent(int extent);
    void UpdateTrackMetrics();
    // direct 0: a request, merged with identical pending ones and drawn in turn; direct 1:
    // draw now. Each drawing clamps the position and reports a changed one.
    void Redraw(int part, int pressed, int direct);
    void Repaint() override { Redraw(0, 0, 0); }
    int OnLeftDown(int x, int y, int modifiers);
    void OnHoldTimer();
    int HoldTimerInterval() const { return HoldTimer.Interval(); }
    // Timer child 102: runs while the left button is held.
    rg_timer HoldTimer;
    const char* ClassName() const override { return kClassName; }

    EventBinding<rg_VelmarGunDongTiao1&, int> PositionChanged;       // new position
    EventBinding<rg_VelmarGunDongTiao1&, int, int, int> BarPressed;  // x, y, modifiers
    EventBinding<rg_VelmarGunDongTiao1&, int, int, int> BarReleased; // x, y, modifiers
    EventBinding<rg_VelmarGunDongTiao1&> DragFinished;

    int OnCanvasLeftDown(int source, int x, int y, int modifiers) override;
    int OnCanvasLeftUp(int source, int x, int y, int modifiers) override;
    int OnCanvasRightDown(int source, int x, int y, int modifiers) override;
    int OnCanvasRightUp(int source, int x, int y, int modifiers) override;
    int OnCanvasWheel(int source, int notches, int modifiers, int x, int y) override;
    // Keys on the bar reach its owner as the bar's own KeyDown event.
    int OnCanvasKeyDown(int source, int key, int modifiers) override;

protected:
    QSize DefaultDesignerSize() const override { return QSize(500, 350); }
    void CreateExtraChildren() override;
    void OnResized() override;
    // Draws the bar for the highlighted part on the hidden canvas, from the metrics of
    // this drawing.
    virtual void DrawBody(int part, int pressed);

private:
    void StartHold();
    // The cursor's screen coordinate along the bar.
    int CursorCoord() const;
};
