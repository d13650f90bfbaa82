/*
 * Ties each control object to a QWidget that is made on demand and may be destroyed and made
 * again. CreateInWidget registers the control with the layouter whose window is the parent, makes
 * the widget through MakeWidget, and Attach applies the kept properties, installs a
 * ControlEventBridge as event filter and calls OnWindowCreated, where a layouter builds its
 * children. The bridge hands every filtered event to FilterWindowEvent, which turns Qt mouse,
 * wheel, key, focus and posted events into the control's EventBinding events. A layouter marks its
 * window with a dynamic property so FromWindow can find it, keeps its children by id and raises
 * size, move, show and hide events.
 */
#include "framework/gui/control.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"

// The type number is registered once, on the first call, so every RawMessageEvent and the check in
// FilterWindowEvent use the same value.
QEvent::Type RawMessageEvent::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Turns the Qt events of a control's window into the control's events.
class ControlEventBridge : public QObject {
public:
    explicit ControlEventBridge(CWinControl* owner) : owner_(owner) {}
    // The control's destructor calls this before deleting its widget, so events sent while the
    // widget is torn down no longer reach the owner.
    void Detach() { owner_ = nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A detached bridge lets every event through unfiltered.
        if (!owner_) return false;
        return owner_->FilterWindowEvent(watched, event);
    }

private:
    CWinControl* owner_;
};

namespace {
// Floors rather than truncates: a position of -0.5 becomes -1, not 0, so a point just left of or
// above the client area stays outside it.
int MouseCoord(double v) {
    return int(std::floor(v));
}
// The dynamic property that marks a layouter's window with its control object.
constexpr const char* kLayouterProperty = "_tarnwick_layouter";
} // namespace

CWinControl::CWinControl() = default;

// The widget is deleted while the detached bridge still exists, and its destroyed signal is
// disconnected first, so the teardown calls no handler of this half-destroyed object; deleting a
// null widget does nothing.
CWinControl::~CWinControl() {
    receiver_.MarkDestroying();
    if (container_) container_->children_.erase(id_);
    if (bridge_) {
        bridge_->Detach();
        if (widget_) QObject::disconnect(widget_.data(), nullptr, bridge_, nullptr);
    }
    delete widget_.data();
    delete bridge_;
}

// Turns a designer length in 96-dpi units into pixels, for DefaultSize.
int CWinControl::ScaledDefault(int designer) {
    return ScaleDesigner(designer);
}

QWidget* CWinControl::MakeWidget(QWidget* parent) {
    return new QWidget(parent);
}

bool CWinControl::CreateInContainer(rg_ZuJianBuJuQi& container, int x, int y, int width, int height,
                                    int id) {
    QRect r = ScaleDesignerRect(x, y, width, height);
    return CreateInContainerPixels(container, r, id);
}

bool CWinControl::CreateInContainerPixels(rg_ZuJianBuJuQi& container, const QRect& pixels, int id) {
    // Fails without touching the control when the container has no window yet.
    if (!container.HasWindow()) return false;
    return CreateInWidget(container.Widget(), pixels, id);
}

// The old entry is erased only if it still maps to this control, since another control may have
// taken that id since. The new entry replaces any control already registered under the id; a null
// container only unregisters.
void CWinControl::RegisterIn(rg_ZuJianBuJuQi* container, int id) {
    if (container_) {
        auto it = container_->children_.find(id_);
        if (it != container_->children_.end() && it->second == this)
            container_->children_.erase(it);
    }
    container_ = container;
    if (container) container->children_[id] = this;
}

bool CWinControl::CreateInWidget(QWidget* parent, const QRect& pixels, int id) {
    // A control never has two windows: an existing one is destroyed, with all its notifications,
    // before the new one is made.
    if (HasWindow()) DestroyWindow();
    // Registration goes by the parent widget's layouter property, so a control made under a
    // layouter's window registers there, whichever Create method was used.
    RegisterIn(rg_ZuJianBuJuQi::FromWindow(parent), id);
    QRect r = pixels;
    // An empty rectangle keeps its position but takes the default size: (10, 20, 0, 0) becomes
    // (10, 20) with DefaultSize.
    if (r.width() <= 0 || r.height() <= 0) r.setSize(DefaultSize());
    QWidget* w = MakeWidget(parent);
    if (!w) return false;
    w->setGeometry(r);
    Attach(w, id);
    return true;
}

// Runs once for each window made. The bridge is made once and reused by later windows.
void CWinControl::Attach(QWidget* w, int id) {
    id_ = id;
    widget_ = w;
    // The property is set before OnWindowCreated, so children made in CreateChildren find this
    // layouter through FromWindow.
    if (auto* layouter = dynamic_cast<rg_ZuJianBuJuQi*>(this))
        w->setProperty(kLayouterProperty, QVariant::fromValue<void*>(layouter));
    if (!bridge_) bridge_ = new ControlEventBridge(this);
    w->installEventFilter(bridge_);
    // An input widget other than the window, such as a multi-line edit's viewport, is filtered
    // too, because it is the one that gets the mouse.
    if (QWidget* input = InputWidget(); input && input != w) input->installEventFilter(bridge_);
    // The bridge is the connection's context, so the call ends once the bridge is deleted; this
    // catches a window destroyed by its parent.
    QObject::connect(w, &QObject::destroyed, bridge_, [this] { OnWindowDestroyed(); });
    // Mouse tracking lets MouseMove fire without a pressed button.
    w->setMouseTracking(true);
    if (QWidget* input = InputWidget()) input->setMouseTracking(true);
    // Only properties that were set are applied, so an unset font, tooltip or title keeps the
    // widget's own.
    if (!fontText_.isEmpty()) w->setFont(FontFromDescription(fontText_));
    if (!tooltip_.isEmpty()) w->setToolTip(ShowableTooltip(tooltip_));
    if (!text_.isEmpty()) w->setWindowTitle(text_);
    w->setEnabled(enabled_);
    OnWindowCreated();
    // A child of a shown parent appears with it; a top-level window waits for Show. Hiding
    // a child explicitly keeps it hidden when its parent is shown.
    if (w->parentWidget()) w->setVisible(visible_ && ShowsWindow());
}

void CWinControl::WatchInputWidget() {
    QWidget* input = InputWidget();
    // Nothing to do before there is a window (Attach covers that case) or when the input widget is
    // the window itself, which is already filtered.
    if (!bridge_ || !input || input == widget_.data()) return;
    input->removeEventFilter(bridge_); // never twice
    input->installEventFilter(bridge_);
    input->setMouseTracking(true);
}

void CWinControl::DestroyWindow() {
    // widget_ is cleared first, so HasWindow is already false inside OnWindowDestroyed. The
    // destroyed signal is disconnected so OnWindowDestroyed runs here once and not again from the
    // signal. Child windows go with it and notify their own controls through their own
    // connections.
    if (QWidget* w = widget_.data()) {
        widget_.clear();
        OnWindowDestroyed();
        if (bridge_) QObject::disconnect(w, &QObject::destroyed, bridge_, nullptr);
        delete w;
    }
}

void CWinControl::ReleaseWindowLater() {
    // widget_ is cleared before hide, so the Hide event matches neither Widget() nor the default
    // InputWidget() in FilterWindowEvent and raises nothing. The widget stays alive until the
    // event loop deletes it.
    if (QWidget* w = widget_.data()) {
        widget_.clear();
        w->setProperty(kLayouterProperty, QVariant()); // controls made later find no layouter
        if (bridge_) QObject::disconnect(w, &QObject::destroyed, bridge_, nullptr);
        w->hide();
        OnWindowDestroyed();
        w->deleteLater();
    }
}

QRect CWinControl::WindowRect() const {
    return HasWindow() ? widget_->geometry() : QRect();
}
int CWinControl::ClientWidth() const {
    return HasWindow() ? widget_->width() : 0;
}
int CWinControl::ClientHeight() const {
    return HasWindow() ? widget_->height() : 0;
}

// Without a window the geometry is dropped, not kept. Negative sizes become 0; x and y pass
// unchanged.
void CWinControl::Move(int x, int y, int width, int height) {
    if (HasWindow()) widget_->setGeometry(x, y, std::max(0, width), std::max(0, height));
}

void CWinControl::Resize(int width, int height) {
    if (HasWindow()) widget_->resize(std::max(0, width), std::max(0, height));
}

void CWinControl::SetVisible(bool visible) {
    // The setting is kept for a window made later. A control whose ShowsWindow is false stays
    // hidden whatever the setting.
    visible_ = visible;
    if (HasWindow()) widget_->setVisible(visible && ShowsWindow());
}

bool CWinControl::IsVisible() const {
    // With a window this is Qt's visibility, which is false while an ancestor is hidden even if
    // the setting is true.
    return HasWindow() ? widget_->isVisible() : visible_;
}

void CWinControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (HasWindow()) widget_->setEnabled(enabled);
}

void CWinControl::SetFontText(const QString& description) {
    fontText_ = description;
    if (HasWindow()) widget_->setFont(FontFromDescription(description));
}

// Example: 40 lines of "ab\r\n". The 30th LF is at index 119, which sets cut to 119. The CR before
// it brings cut to 118, so the result is 30 lines, the last one "ab", followed by "…". A
// 5000-character text without line breaks gives its first 1000 characters and "…". A text within
// both limits is returned unchanged.
QString ShowableTooltip(const QString& text) {
    qsizetype cut = std::min<qsizetype>(text.size(), kTooltipMaxChars);
    int lines = 1;
    for (qsizetype i = 0; i < cut; ++i) {
        if (text[i] != u'\n' || ++lines <= kTooltipMaxLines) continue;
        cut = i;
        while (cut > 0 && text[cut - 1] == u'\r')
            --cut;
        break;
    }
    if (cut == text.size()) return text;
    if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}

void CWinControl::SetTooltip(const QString& text) {
    tooltip_ = text; // kept whole: only what is shown is cut
    if (HasWindow()) widget_->setToolTip(ShowableTooltip(text));
}

void CWinControl::SetText(const QString& text) {
    text_ = text;
    if (HasWindow()) widget_->setWindowTitle(text);
}

// The kept copy, which stays the same even if a subclass's widget changes its own title.
QString CWinControl::Text() const {
    return text_;
}

void CWinControl::SetFocus() {
    // Focus goes to the input widget. Without a window there is none, and nothing happens.
    if (QWidget* w = InputWidget()) w->setFocus(Qt::OtherFocusReason);
}

bool CWinControl::HasFocus() const {
    const QWidget* w = InputWidget();
    return w && w->hasFocus();
}

void CWinControl::Repaint() {
    if (HasWindow()) widget_->update();
}

void CWinControl::PostRawMessage(int message, intptr_t wParam, intptr_t lParam) {
    // Without a window the message is dropped. Qt takes the posted event and deletes it after
    // delivery.
    if (HasWindow())
        QCoreApplication::postEvent(widget_.data(), new RawMessageEvent(message, wParam, lParam));
}

// Hands each event family to its own handler, as a widget's event() does. The control's
// input events are those of its input widget; posted messages are its window's.
bool CWinControl::FilterWindowEvent(QObject* watched, QEvent* event) {
    // Mouse, leave and focus events are reported but always passed on, so handlers cannot keep
    // them from the widget. Wheel and key events can be eaten by a non-zero answer.
    const bool fromInput = watched == InputWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (fromInput) HandleMouseEvent(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::Leave:
        if (fromInput) MouseLeave.Raise(this);
        return false;
    case QEvent::Wheel:
        return fromInput && HandleWheelEvent(static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return fromInput && HandleKeyEvent(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        if (fromInput) GotFocus.Raise(this);
        return false;
    case QEvent::FocusOut:
        if (fromInput) LostFocus.Raise(this);
        return false;
    default:
        // A posted message counts only when it arrives at the window itself. It is always stopped
        // once RawMessage has been raised, so the widget never receives the custom event type.
        if (event->type() != RawMessageEvent::EventType() || watched != widget_.data())
            return false;
        const auto* e = static_cast<RawMessageEvent*>(event);
        RawMessage.Raise(this, e->message, e->wParam, e->lParam);
        return true;
    }
}

void CWinControl::HandleMouseEvent(QMouseEvent* e) {
    // With dblClickOnly_ set, a press that Qt flags as having made a double click is dropped, so
    // that press arrives only through its double-click event.
    if (dblClickOnly_ && e->type() == QEvent::MouseButtonPress &&
        (e->flags() & Qt::MouseEventCreatedDoubleClick))
        return;
    const int x = MouseCoord(e->position().x()), y = MouseCoord(e->position().y());
    if (MouseEvent* binding = MouseBinding(e->type(), e->button()))
        binding->Raise(this, x, y, ModifierWord(e->modifiers()));
}

// A double click is a press for every button but the left, which has an event of its own;
// other buttons raise nothing.
CWinControl::MouseEvent* CWinControl::MouseBinding(QEvent::Type type, Qt::MouseButton button) {
    // A move with a button held down still raises MouseMove; the button does not matter.
    if (type == QEvent::MouseMove) return &MouseMove;
    const bool up = type == QEvent::MouseButtonRelease;
    switch (button) {
    case Qt::LeftButton:
        return up ? &LeftUp : type == QEvent::MouseButtonDblClick ? &LeftDoubleClick : &LeftDown;
    case Qt::RightButton:
        return up ? &RightUp : &RightDown;
    case Qt::MiddleButton:
        return up ? &MiddleUp : &MiddleDown;
    default:
        return nullptr;
    }
}

// Only the vertical turn is used.
bool CWinControl::HandleWheelEvent(QWheelEvent* e) {
    // Touchpads send small steps; the program thinks in notches of 120.
    wheelRemainder_ += e->angleDelta().y();
    // Example: touchpad steps of 40, 40 and 50 add up to 130, which gives 1 notch and leaves 10.
    // Division truncates toward zero, so -130 gives -1 notch and leaves -10.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    // The remainder keeps adding up even while no handler is bound; the event is then passed on.
    if (notches == 0 || !Wheel.IsBound()) return false;
    return Wheel.Raise(this, notches * 120, ModifierWord(e->modifiers()),
                       MouseCoord(e->position().x()), MouseCoord(e->position().y())) != 0;
}

// A press raises KeyDown and, unless that eats it, one Char per typed code unit.
bool CWinControl::HandleKeyEvent(QKeyEvent* e) {
    // A key with no virtual-key code (code 0) raises no KeyDown or KeyUp, but its typed text still
    // reaches Char.
    const int code = VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier);
    const int mods = ModifierWord(e->modifiers());
    // A release raises only KeyUp, never Char.
    if (e->type() == QEvent::KeyRelease) return code != 0 && KeyUp.Raise(this, code, mods) != 0;
    if (code != 0 && KeyDown.Raise(this, code, mods) != 0) return true;
    const QString typed = e->text();
    if (typed.isEmpty() || !Char.IsBound()) return false;
    bool eaten = false;
    // Every code unit is raised even after one is eaten. A character outside the BMP gives two
    // Char calls, one for each surrogate, and the key is eaten if any answer is non-zero.
    for (QChar c : typed)
        if (Char.Raise(this, c.unicode()) != 0) eaten = true;
    return eaten;
}

// ---- component layouter

rg_ZuJianBuJuQi::rg_ZuJianBuJuQi() = default;

// Clearing each child's back pointer keeps a child that outlives this layouter from erasing itself
// from a destroyed map. The base destructor, which runs next, deletes the window.
rg_ZuJianBuJuQi::~rg_ZuJianBuJuQi() {
    for (auto& [id, child] : children_)
        child->container_ = nullptr;
    // A window released for later deletion outlives this object.
    if (QWidget* w = Widget()) w->setProperty(kLayouterProperty, QVariant());
}

// Children are released before this window, each hidden at once, and all are deleted later by the
// event loop.
void rg_ZuJianBuJuQi::ReleaseWindowsLater() {
    for (auto& [id, child] : children_)
        child->ReleaseWindowLater();
    ReleaseWindowLater();
}

rg_ZuJianBuJuQi* rg_ZuJianBuJuQi::FromWindow(const QWidget* w) {
    if (!w) return nullptr;
    // A widget without the property gives nullptr. The static cast returns the same layouter
    // pointer that Attach stored.
    return static_cast<rg_ZuJianBuJuQi*>(w->property(kLayouterProperty).value<void*>());
}

CWinControl* rg_ZuJianBuJuQi::ChildById(int id) const {
    auto it = children_.find(id);
    // An unknown id gives nullptr.
    return it == children_.end() ? nullptr : it->second;
}

void rg_ZuJianBuJuQi::NotifyCommand(int childId, int code) {
    Command.Raise(this, childId, code);
}

QWidget* rg_ZuJianBuJuQi::MakeWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    // No background fill, so whatever is under the layouter shows through.
    w->setAutoFillBackground(false);
    return w;
}

void rg_ZuJianBuJuQi::OnWindowDestroyed() {
    // Also raised when a parent destroys this window, through the destroyed connection made in
    // Attach.
    Destroyed.Raise(this);
}

void rg_ZuJianBuJuQi::OnWindowCreated() {
    // Children are built and the hook runs before Created, so Created handlers can already find
    // them through ChildById.
    CreateChildren();
    OnChildrenCreated();
    Created.Raise(this);
}

bool rg_ZuJianBuJuQi::FilterWindowEvent(QObject* watched, QEvent* event) {
    // Layout events are taken only from the layouter's own window and only reported, never
    // stopped. The base then handles the same event, so mouse and key events still work.
    if (watched == Widget()) {
        switch (event->type()) {
        case QEvent::Resize: {
            auto* e = static_cast<QResizeEvent*>(event);
            SizeChanged.Raise(this, e->size().width(), e->size().height());
            break;
        }
        case QEvent::Move: {
            auto* e = static_cast<QMoveEvent*>(event);
            Moved.Raise(this, e->pos().x(), e->pos().y());
            break;
        }
        case QEvent::Show:
            Shown.Raise(this);
            break;
        case QEvent::Hide:
            Hidden.Raise(this);
            break;
        default:
            break;
        }
    }
    return CWinControl::FilterWindowEvent(watched, event);
}
