#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>

#include "framework/base/event.h"

class rg_ZuJianBuJuQi;
class ControlEventBridge;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// The custom event type that carries a posted raw message to a control.
class RawMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    RawMessageEvent(int message, intptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
    int message;
    intptr_t wParam, lParam;
};

// What a tooltip shows of a text: at most kTooltipMaxLines lines and kTooltipMaxChars
// characters, with "…" where it was cut. Every control's tooltip goes through it: a text of
// megabytes would keep the UI thread laying it out for minutes once the pointer rests.
constexpr int kTooltipMaxChars = 1000;
constexpr int kTooltipMaxLines = 30;
QString ShowableTooltip(const QString& text);

// The base of every framework control: a control object whose window (a QWidget) exists
// only between creation and destruction. Properties set without a window are kept and
// applied when it is created. The control owns nothing of its parent; a container's window
// owns its children's windows, so destroying a container's window destroys theirs.
class CWinControl {
public:
    CWinControl();
    virtual ~CWinControl();
    CWinControl(const CWinControl&) = delete;
    CWinControl& operator=(const CWinControl&) = delete;

    // Creates the window inside a container at a designer rectangle (96-dpi units, scaled
    // by the DPI factor and rounded). Width and height 0: the control's default size.
    bool CreateInContainer(rg_ZuJianBuJuQi& container, int x, int y, int width, int height, int id);
    // The same at a rectangle already in pixels.
    bool CreateInContainerPixels(rg_ZuJianBuJuQi& container, const QRect& pixels, int id);
    // Creates the window under any parent widget (nullptr: top level), rectangle in pixels.
    // When the parent is a layouter's window the control registers there under its id.
    bool CreateInWidget(QWidget* parent, const QRect& pixels, int id);
    void DestroyWindow();
    bool HasWindow() const { return !widget_.isNull(); }
    QWidget* Widget() const { return widget_.data(); }
    int Id() const { return id_; }
    rg_ZuJianBuJuQi* Container() const { return container_; }

    // Geometry in pixels: position in the parent's client area and size.
    QRect WindowRect() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void Move(int x, int y, int width, int height);
    void Resize(int width, int height);
    // The size the control takes when created without one, in pixels.
    virtual QSize DefaultSize() const { return QSize(ScaledDefault(100), ScaledDefault(30)); }

    void SetVisible(bool visible);
    bool IsVisible() const; // the kept setting while there is no window
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }

    // Font, tooltip and repaint are virtual: controls that draw themselves take them to
    // their own parts, also when form code reaches them through this base.
    virtual void SetFontText(const QString& description);
    QString FontText() const { return fontText_; }
    virtual void SetTooltip(const QString& text);
    QString Tooltip() const { return tooltip_; }
    // The window text (caption); controls with text of their own override these.
    virtual void SetText(const QString& text);
    virtual QString Text() const;

    void SetFocus();
    bool HasFocus() const;
    // Schedules a repaint of the window.
    virtual void Repaint();

    // Posts a custom message to the control; it arrives as RawMessage on the UI thread.
    void PostRawMessage(int message, intptr_t wParam = 0, intptr_t lParam = 0);

    // A receiver for the control's own handlers (events that it binds to its owner's
    // methods hold the owner's receiver; this one is for controls binding to themselves).
    CEventReceiverRef ReceiverRef() const { return receiver_.ReceiverRef(); }

    // Mouse events: x, y in client coordinates and the modifier word.
    using MouseEvent = EventBinding<CWinControl*, int, int, int>;
    MouseEvent LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp, MiddleDown, MiddleUp,
        MouseMove;
    // The pointer left the window (hover tracking uses it in place of polling).
    EventBinding<CWinControl*> MouseLeave;
    // Wheel: turn in notches of 120 (positive away from the user), modifier word, x, y.
    EventBinding<CWinControl*, int, int, int, int> Wheel;
    // Keys: virtual-key code and modifier word; a non-zero answer eats the key.
    EventBinding<CWinControl*, int, int> KeyDown, KeyUp;
    // A typed character (UTF-16 code unit); non-zero answer eats it.
    EventBinding<CWinControl*, int> Char;
    EventBinding<CWinControl*> GotFocus, LostFocus;
    // Every posted message first; a non-zero answer marks it handled.
    EventBinding<CWinControl*, int, intptr_t, intptr_t> RawMessage;
    // The second press of a double click arrives only as LeftDoubleClick (or RightDown),
    // not as a press of its own, as in windows that take double clicks. Off by default.
    void SetDoubleClickReplacesPress(bool on) { dblClickOnly_ = on; }

protected:
    // Makes the window. The default is a plain widget.
    virtual QWidget* MakeWidget(QWidget* parent);
    // Called after the window exists and the kept properties were applied.
    virtual void OnWindowCreated() {}
    // Called when the window is about to go (also when its parent destroys it).
    virtual void OnWindowDestroyed() {}
    // Widgets whose child viewport gets the mouse (multi-line edits) name it here.
    virtual QWidget* InputWidget() const { return Widget(); }
    // False for controls whose window only carries work (timers): it stays hidden whatever
    // the visibility setting, so it never paints, takes a press or covers a sibling.
    virtual bool ShowsWindow() const { return true; }
    // For an input widget made after the window (a child control's window): the control's
    // own mouse, key and focus events follow it from here on.
    void WatchInputWidget();
    static int ScaledDefault(int designer);
    // Lets go of the window now and deletes it once the event loop is back (for windows
    // that end inside one of their own event handlers).
    void ReleaseWindowLater();

    // Bridge for subclasses: the event of the window, before default handling. Returns
    // true to stop it.
    virtual bool FilterWindowEvent(QObject* watched, QEvent* event);

    EventReceiver receiver_;

private:
    friend class ControlEventBridge;
    friend class rg_ZuJianBuJuQi;
    void Attach(QWidget* w, int id);
    void RegisterIn(rg_ZuJianBuJuQi* container, int id);
    // The handlers FilterWindowEvent hands each event family to; a true answer stops the
    // event.
    void HandleMouseEvent(QMouseEvent* e);
    MouseEvent* MouseBinding(QEvent::Type type, Qt::MouseButton button);
    bool HandleWheelEvent(QWheelEvent* e);
    bool HandleKeyEvent(QKeyEvent* e);

    QPointer<QWidget> widget_;
    ControlEventBridge* bridge_ = nullptr;
    rg_ZuJianBuJuQi* container_ = nullptr;
    int id_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool dblClickOnly_ = false;
    QString fontText_, tooltip_, text_;
    int wheelRemainder_ = 0;
};

// Component layouter: a control that holds child controls, builds them in CreateChildren
// and reports its size, moves, showing and hiding.
class rg_ZuJianBuJuQi : public CWinControl {
public:
    rg_ZuJianBuJuQi();
    ~rg_ZuJianBuJuQi() override;

    // Children register themselves when created inside this container, whether through
    // CreateInContainer or CreateInWidget with this container's window as the parent.
    CWinControl* ChildById(int id) const;
    // The layouter whose window w is; nullptr for any other widget.
    static rg_ZuJianBuJuQi* FromWindow(const QWidget* w);

    EventBinding<CWinControl*> Created, Destroyed, Shown, Hidden;
    EventBinding<CWinControl*, int, int> SizeChanged, Moved; // new width, height / x, y
    // A child control's notification: child id, notification code.
    EventBinding<CWinControl*, int, int> Command;

    // Raises Command for a child (the framework's controls call it on clicks and changes).
    void NotifyCommand(int childId, int code);

protected:
    // Builds the children; runs right after the window exists, before Created is raised.
    virtual void CreateChildren() {}
    // Runs after CreateChildren and before Created is raised to the owner.
    virtual void OnChildrenCreated() {}
    // Lets go of this window and every child's now and deletes them once the event loop
    // is back (for a layouter that ends inside an event of one of them).
    void ReleaseWindowsLater();
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    void OnWindowDestroyed() override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    friend class CWinControl;
    std::map<int, CWinControl*> children_;
};
