#pragma once
// The common shape of the drawn components: a component layouter (rg_ZuJianBuJuQi) whose
// children are ordinary framework controls: a hidden drawing canvas, a visible canvas,
// and whatever else the component needs (timers, edit boxes, scroll bars).
//
// How a component uses it:
// - Derive from DrawnControlShell; give ClassName(), DefaultDesignerSize() (96-dpi units).
// - Children. The default CreateChildren() makes the drawing canvas 101, then calls
//   CreateExtraChildren(), then makes the visible canvas ViewCanvasId() (103 by default).
//   A component with another order overrides CreateChildren() and calls
//   CreateDrawCanvas(id) and CreateViewCanvas(id) itself. Other children are members of
//   the component, created inside the shell as in any layouter:
//       Timer.CreateInContainer(*this, 0, 0, 0, 0, 104);
//       Edit.CreateInContainer(*this, x, y, w, h, 101);   // designer units
//   Every child, and the component itself whichever way it was created, is registered
//   in its layouter under its id: ChildById(101) finds it.
// - Timers: the one timer kind is the framework's timer child rg_timer (interval 0 =
//   stopped, ticks only while its window exists). Bind its tick with the component's
//   receiver so no tick reaches a component being destroyed:
//       Timer.Tick.Bind([this](CWinControl*) { return OnTick(), 0; }, ReceiverRef());
// - Input. The two canvases route their mouse, key and focus events to the OnCanvas...
//   handlers below, with the child's id as source. RouteInput(child) routes any other
//   child the same way. A handler returns non-zero when it took the event: keys,
//   characters and the wheel it did not take go on to the parent (Escape closes the form,
//   the wheel scrolls the area under the control). A press dragged off the canvas keeps
//   no capture: moves and the release outside the canvas are not routed. The
//   component's own control events (KeyDown, Wheel, LeftDown ... of the control base,
//   for its owner) follow the visible canvas too, ahead of the routing.
// - Layout. On every size change (and once after creation) LayoutChildren(width, height)
//   places the children; the default stretches both canvases over the client area. It
//   must leave the drawing canvas at the size it paints (FitBufferToWindow runs after).
//   OnResized() follows for repainting.
// - Own events: OnCreated() (after the children, before the owner's Created),
//   OnResized(), OnShown(). The owner still gets the layouter's Created, SizeChanged and
//   Shown events afterwards.
// - Painting: draw into DrawBuffer() (the drawing canvas's back buffer), then
//   PresentDrawBuffer() copies it onto the visible canvas.
// - Tooltip: SetTooltip puts it on the visible canvas, also when set before creation.
// - A handler may destroy its component: keep AliveWatch() before raising an owner event
//   and stop when it is Gone(). A redraw that pumps messages calls PumpMessages() and
//   returns at once when it answers false (the windows are then deleted later, safely).
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "framework/base/alive_guard.h"
#include "framework/gui/control.h"
#include "framework/gui/painter.h"

// Colour values with a meaning of their own.
constexpr int32_t kColourUnset = -2;
constexpr int32_t kColourButtonFace = -1;
constexpr int32_t kColourParent = int32_t(0xFF000000u);

class DrawnControlShell : public rg_ZuJianBuJuQi {
public:
    DrawnControlShell() = default;
    ~DrawnControlShell() override;

    // Creates the window in a layouter at a designer rectangle (96-dpi units).
    using CWinControl::CreateInContainer;
    // Creates the window in any parent widget at (x, y) with the given pixel size; a width
    // or height of 0 takes the default size. When parent is a layouter's window the
    // component registers there under id. Returns false when the window already exists.
    bool CreateInContainer(QWidget* parent, int x = 0, int y = 0, int width = 0, int height = 0,
                           int id = 0);
    QWidget* Window() const { return Widget(); }

    // The hidden canvas the component paints into (persistent back buffer).
    rg_painter DrawCanvas;
    // The visible canvas: shows the copied picture; takes the mouse, focus, keys, tooltip.
    rg_painter ViewCanvas;

    // The picture last drawn on the hidden canvas, and the one the visible canvas shows
    // (null before the first copy).
    const QImage& DrawCanvasPicture() const { return DrawCanvas.BackBuffer(); }
    QImage ViewPicture() const;
    // Identity is the only equality of components.
    bool IsEqual(const DrawnControlShell& other) const { return this == &other; }
    virtual const char* ClassName() const = 0;
    virtual bool IsKindOf(const char* className) const;
    QSize DefaultSize() const override;
    // The tooltip belongs to the visible canvas, which alone takes the mouse; one set
    // before the window exists is shown once it does.
    void SetTooltip(const QString& text) override;

    // Routed child events; source is the child's id. Non-zero: the event was taken.
    virtual int OnCanvasLeftDown(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasLeftUp(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasDoubleClick(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasRightDown(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasRightUp(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasMiddleDown(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasMiddleUp(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasMouseMove(int source, int x, int y, int modifiers) { return 0; }
    // Wheel turn in whole notches (positive away from the user), at x, y of the source.
    virtual int OnCanvasWheel(int source, int notches, int modifiers, int x, int y) { return 0; }
    virtual int OnCanvasKeyDown(int source, int key, int modifiers) { return 0; }
    virtual int OnCanvasKeyUp(int source, int key, int modifiers) { return 0; }
    // A typed character (UTF-16 code unit).
    virtual int OnCanvasChar(int source, int character) { return 0; }
    virtual int OnCanvasGotFocus(int source) { return 0; }
    virtual int OnCanvasLostFocus(int source) { return 0; }

protected:
    // The default size in 96-dpi units (scaled by the DPI factor and rounded).
    virtual QSize DefaultDesignerSize() const = 0;
    virtual int ViewCanvasId() const { return 103; }
    // Default children: drawing canvas 101, the extra children, the visible canvas.
    void CreateChildren() override;
    virtual void CreateExtraChildren() {}
    // Create the two canvases (at the full client area) and route their input.
    void CreateDrawCanvas(int id);
    void CreateViewCanvas(int id);
    // Routes a child's mouse, key and focus events to the OnCanvas handlers.
    void RouteInput(CWinControl& child);
    // Places the children for a client area of width x height (both above 0).
    virtual void LayoutChildren(int width, int height);
    virtual void OnCreated() {}
    virtual void OnResized() {}
    virtual void OnShown() {}

    QWidget* MakeWidget(QWidget* parent) override;
    void OnChildrenCreated() override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;
    // The visible canvas takes the focus and the keys.
    QWidget* InputWidget() const override;

    // The hidden canvas's picture, at the drawing canvas's size.
    QImage& DrawBuffer() { return DrawCanvas.BackBuffer(); }
    // Copies the hidden canvas's picture onto the visible one in one step.
    void PresentDrawBuffer();
    // A handler may destroy its component; code after raising an event checks this.
    CAliveWatch AliveWatch() const { return alive_.Watch(); }
    // Dispatches the pending window messages (a redraw does so before drawing). False when
    // a handler destroyed the component meanwhile: return at once without touching it.
    // Its windows then live on until the event loop is back, so this is safe inside the
    // component's own window events too (a resize, a click).
    bool PumpMessages();

private:
    void HandleResize(int width, int height);
    // Whether a point of a child lies on the part of it that shows.
    bool ShowsPoint(const CWinControl& child, int x, int y) const;
    bool presented_ = false;
    int busyDepth_ = 0; // own-window events and pumps under way
    CAliveGuard alive_;
};
