#pragma once
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

#include "framework/gui/control.h"

class FormWidget;

// How Qt maps a top-level window's logical pixels to its screen's device pixels at Qt's own
// scale (QT_SCALE_FACTOR): a length l becomes round(l * factor), a position p becomes
// round((p - origin) * factor) + origin; what the window system reports (the work area, the
// frame) comes back the other way, rounded again. origin: the screen's top-left.
struct DeviceScale {
    double factor = 1.0;
    QPoint origin;
};
// That of the screen showing `near`, else the primary screen's.
DeviceScale FormDeviceScale(const QWidget* near = nullptr);

// Where a new top-level window of that client size goes: centred in the work area, and,
// when it is larger than the work area can hold with the window's frame (title bar
// included), shrunk so that the whole window stays inside it. The area, the frame and the
// result are logical pixels; the whole window stays inside in the screen's device pixels
// too, whatever the rounding of either way.
QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame,
                      const DeviceScale& scale = {});
// The same centred on a point (an owner form's centre), then moved as little as needed to
// lie wholly inside the work area.
QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame,
                      const QPoint& centre, const DeviceScale& scale = {});
// The largest client (logical pixels) that the work area holds with the frame, counted in
// device pixels as PlaceInWorkArea does.
QSize ClientRoomInWorkArea(const QRect& area, const QMargins& frame, const DeviceScale& scale = {});
// Whether a window placed at that client rectangle, with that frame, lies wholly inside the
// work area in device pixels, however the area and frame were rounded on their way to
// logical pixels.
bool FrameInsideWorkArea(const QRect& client, const QMargins& frame, const QRect& area,
                         const DeviceScale& scale = {});
// The client size of a window whose designed client does not fit the room (the work area
// less the frame) and whose content scrolls: a direction the room holds keeps its whole
// length and takes the other direction's scroll bar (bars: the vertical bar's width, the
// horizontal bar's height) beside it as far as the room goes, so that only the direction
// that does not fit scrolls.
QSize ScrollingClientSize(const QSize& designed, const QSize& bars, const QSize& room);
// The work area (screen less panels) that new forms are placed in: that of the screen
// showing `near`, else the primary screen's.
QRect FormWorkArea(const QWidget* near = nullptr);
// Test seam: a work area that stands for every screen's (an invalid rectangle: the real
// screens again). Returns the one set before (invalid: none).
QRect SetWorkAreaForTesting(const QRect& area);

// The framework's form: a layouter that is a window of its own (top level, or a child of
// another form). Closing asks CloseRequest and CloseQuery first; either may refuse.
class CFormWindow : public rg_ZuJianBuJuQi {
public:
    CFormWindow();
    ~CFormWindow() override;

    // Creates the form's window (hidden), its children, and raises Created. parent: the
    // owner form (nullptr: none). asChild: a child window inside the parent instead of a
    // top-level window. The size is DefaultSize(), centred on the screen or the parent and
    // kept inside the work area, frame and title bar included; a client that the work area
    // cannot hold is shown in a smaller window whose content scrolls (or is made smaller,
    // SetKeepInsideWorkArea). A frame not yet known here is counted once the window manager
    // has put it on: the window is then moved, or made smaller, to lie inside again. A
    // window that the user makes smaller than DefaultSize() scrolls its content the same way.
    bool Create(CFormWindow* parent = nullptr, bool asChild = false);
    // Shows the form, creating it first when needed.
    void ShowForm();
    // Creates and shows the form modally and returns when it has closed; the answer is the
    // modal result (-1 when closed by Escape or the close box).
    int ShowModal(CFormWindow* parent = nullptr);
    // Asks the form to close, as its close box does. Returns whether it closed.
    bool Close();

    void SetTitle(const QString& title) { SetText(title); }
    QString Title() const { return Text(); }
    void SetCloseOnEscape(bool on) { closeOnEscape_ = on; }
    void SetAlwaysOnTop(bool on);
    // For forms that lay themselves out again when resized: one that would not fit the
    // screen's work area (frame and title bar included) is made smaller instead of getting
    // a scrolling content.
    void SetKeepInsideWorkArea(bool on) { keepInsideWorkArea_ = on; }
    // The scroll area that holds the children of a form too large for its screen; null
    // while the form fits.
    class QScrollArea* ContentScrollArea() const;
    bool IsAlwaysOnTop() const { return alwaysOnTop_; }
    bool IsMinimized() const;
    void ShowNormal();
    void Activate();
    // The client size a new window gets, in pixels.
    QSize DefaultSize() const override { return QSize(ScaledDefault(400), ScaledDefault(300)); }

    // Non-zero answers refuse the close.
    EventBinding<CWinControl*> CloseRequest, CloseQuery;
    EventBinding<CWinControl*> FirstActivation, Activated, Deactivated;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    void OnWindowDestroyed() override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    friend class FormWidget;
    bool AskClose(); // runs the two close events; true when the close may go on
    class QScrollArea* ScrollContent(const QSize& designed);
    void ScrollIfSmallerThanDesigned(const QSize& client);
    void FitInWorkArea(const QSize& designed, const QRect& area, const QMargins& frame,
                       const QPoint& centre, const DeviceScale& scale);
    void KeepFrameInWorkArea();
    void AfterClosed();

    // The form's window. One let go of (closed, its deletion pending) still hears events:
    // it is cut from the form then, so that they never reach a form that is gone.
    QPointer<FormWidget> formWidget_;
    CFormWindow* parentForm_ = nullptr;
    bool asChild_ = false;
    bool closeOnEscape_ = true;
    bool keepInsideWorkArea_ = false;
    bool alwaysOnTop_ = false;
    bool activatedOnce_ = false;
    bool closing_ = false;
    bool frameChecked_ = false; // the window's frame was seen inside the work area
    QSize designed_;            // the client size the form was created for
    int modalResult_ = 0;
    class QEventLoop* modalLoop_ = nullptr;
};
