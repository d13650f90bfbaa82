#include "widgets/control_shell.h"

#include <QEvent>
#include <QResizeEvent>

#include "framework/base/pump.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/draw_kit.h"

DrawnControlShell::~DrawnControlShell() {
    // Nothing reaches the component from here on, not even the focus leaving a canvas
    // whose window goes below.
    receiver_.MarkDestroying();
    alive_.MarkGone();
    // Destroyed by a handler inside one of our own window events or pumps: the windows
    // that event is being delivered to must outlive it.
    if (busyDepth_ > 0)
        ReleaseWindowsLater();
    else
        DestroyWindow(); // while the canvases still exist: they are its children
}

bool DrawnControlShell::PumpMessages() {
    const CAliveWatch alive = AliveWatch();
    ++busyDepth_;
    PumpPendingMessages();
    if (alive.Gone()) return false;
    --busyDepth_;
    return true;
}

bool DrawnControlShell::IsKindOf(const char* className) const {
    return qstrcmp(className, ClassName()) == 0;
}

QSize DrawnControlShell::DefaultSize() const {
    const QSize designer = DefaultDesignerSize();
    return QSize(ScaleDesigner(designer.width()), ScaleDesigner(designer.height()));
}

bool DrawnControlShell::CreateInContainer(QWidget* parent, int x, int y, int width, int height,
                                          int id) {
    if (HasWindow()) return false;
    const QSize def = DefaultSize();
    return CreateInWidget(
        parent, QRect(x, y, width > 0 ? width : def.width(), height > 0 ? height : def.height()),
        id);
}

void DrawnControlShell::SetTooltip(const QString& text) {
    CWinControl::SetTooltip(text);
    ViewCanvas.SetTooltip(text);
}

QImage DrawnControlShell::ViewPicture() const {
    return presented_ ? ViewCanvas.BackBuffer() : QImage();
}

QWidget* DrawnControlShell::MakeWidget(QWidget* parent) {
    QWidget* w = rg_ZuJianBuJuQi::MakeWidget(parent);
    w->setStyleSheet(drawkit::TooltipStyleSheet());
    return w;
}

void DrawnControlShell::CreateChildren() {
    CreateDrawCanvas(101);
    CreateExtraChildren();
    CreateViewCanvas(ViewCanvasId());
}

void DrawnControlShell::CreateDrawCanvas(int id) {
    DrawCanvas.backColour = int(SystemButtonFaceColour());
    DrawCanvas.SetVisible(false);
    DrawCanvas.CreateInContainerPixels(*this, QRect(0, 0, ClientWidth(), ClientHeight()), id);
    RouteInput(DrawCanvas);
}

void DrawnControlShell::CreateViewCanvas(int id) {
    ViewCanvas.CreateInContainerPixels(*this, QRect(0, 0, ClientWidth(), ClientHeight()), id);
    if (QWidget* w = ViewCanvas.Widget()) w->setFocusPolicy(Qt::NoFocus);
    RouteInput(ViewCanvas);
    // The component's own input events (an owner's bindings on it) follow this canvas.
    WatchInputWidget();
}

bool DrawnControlShell::ShowsPoint(const CWinControl& child, int x, int y) const {
    if (x < 0 || y < 0 || x >= child.ClientWidth() || y >= child.ClientHeight()) return false;
    // A canvas laid out beyond the client area is clipped there.
    QWidget* w = child.Widget();
    if (!w || !Widget() || !Widget()->isAncestorOf(w)) return true;
    return Widget()->rect().contains(w->mapTo(Widget(), QPoint(x, y)));
}

void DrawnControlShell::RouteInput(CWinControl& child) {
    const CEventReceiverRef me = ReceiverRef();
    child.SetDoubleClickReplacesPress(true);
    using Handler = int (DrawnControlShell::*)(int, int, int, int);
    // A press dragged off a child keeps no capture: moves and releases outside the part
    // of it that shows are not its own.
    auto mouse = [this, me](CWinControl::MouseEvent& event, Handler handler, bool insideOnly) {
        event.Bind(
            [this, handler, insideOnly](CWinControl* source, int x, int y, int mods) {
                if (insideOnly && !ShowsPoint(*source, x, y)) return 0;
                return (this->*handler)(source->Id(), x, y, mods);
            },
            me);
    };
    mouse(child.LeftDown, &DrawnControlShell::OnCanvasLeftDown, false);
    mouse(child.LeftUp, &DrawnControlShell::OnCanvasLeftUp, true);
    mouse(child.LeftDoubleClick, &DrawnControlShell::OnCanvasDoubleClick, false);
    mouse(child.RightDown, &DrawnControlShell::OnCanvasRightDown, false);
    mouse(child.RightUp, &DrawnControlShell::OnCanvasRightUp, true);
    mouse(child.MiddleDown, &DrawnControlShell::OnCanvasMiddleDown, false);
    mouse(child.MiddleUp, &DrawnControlShell::OnCanvasMiddleUp, true);
    mouse(child.MouseMove, &DrawnControlShell::OnCanvasMouseMove, true);
    child.Wheel.Bind([this](CWinControl* source, int delta, int mods, int x,
                            int y) { return OnCanvasWheel(source->Id(), delta / 120, mods, x, y); },
                     me);
    child.KeyDown.Bind([this](CWinControl* source, int key,
                              int mods) { return OnCanvasKeyDown(source->Id(), key, mods); },
                       me);
    child.KeyUp.Bind([this](CWinControl* source, int key,
                            int mods) { return OnCanvasKeyUp(source->Id(), key, mods); },
                     me);
    child.Char.Bind([this](CWinControl* source, int c) { return OnCanvasChar(source->Id(), c); },
                    me);
    child.GotFocus.Bind([this](CWinControl* source) { return OnCanvasGotFocus(source->Id()); }, me);
    child.LostFocus.Bind([this](CWinControl* source) { return OnCanvasLostFocus(source->Id()); },
                         me);
}

void DrawnControlShell::OnChildrenCreated() {
    const CAliveWatch alive = AliveWatch();
    OnCreated();
    if (alive.Gone() || !HasWindow()) return;
    // A hidden window gets its first resize event only when shown; lay out now.
    HandleResize(ClientWidth(), ClientHeight());
}

bool DrawnControlShell::FilterWindowEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const CAliveWatch alive = AliveWatch();
        ++busyDepth_;
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            HandleResize(size.width(), size.height());
        } else {
            OnShown();
        }
        // A handler of ours may have destroyed the component.
        if (alive.Gone()) return false;
        --busyDepth_;
    }
    return rg_ZuJianBuJuQi::FilterWindowEvent(watched, event);
}

QWidget* DrawnControlShell::InputWidget() const {
    return ViewCanvas.HasWindow() ? ViewCanvas.Widget() : Widget();
}

void DrawnControlShell::LayoutChildren(int width, int height) {
    DrawCanvas.Move(0, 0, width, height);
    ViewCanvas.Move(0, 0, width, height);
}

void DrawnControlShell::HandleResize(int width, int height) {
    if (!HasWindow() || width <= 0 || height <= 0) return;
    LayoutChildren(width, height);
    DrawCanvas.FitBufferToWindow();
    // A component shown after a resize while hidden hears of its size before its visible
    // canvas does: the copied picture must not be cut to the canvas's old size.
    ViewCanvas.FitBufferToWindow();
    OnResized();
}

void DrawnControlShell::PresentDrawBuffer() {
    if (!ViewCanvas.HasWindow()) return;
    presented_ = true;
    DrawCanvas.CopyTo(ViewCanvas);
}
