#include "framework/gui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <optional>

// The form's window: turns the close box into the form's close protocol.
class FormWidget : public QWidget {
public:
    FormWidget(CFormWindow* form, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), form_(form) {}
    void Detach() { form_ = nullptr; }
    void SetScrollArea(QScrollArea* area) {
        scroll_ = area;
        if (scroll_) scroll_->setGeometry(rect());
    }
    QScrollArea* ScrollArea() const { return scroll_.data(); }

protected:
    bool event(QEvent* event) override {
        // The window's expose is heard on its native window, which exists from here on.
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
        return QWidget::event(event);
    }

    // A window manager that frames its windows does so when it maps them, after the show
    // and with no move of the client: the first expose is the first moment the frame can
    // be seen.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (form_ && event->type() == QEvent::Expose && watched == windowHandle())
            form_->KeepFrameInWorkArea();
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent* event) override {
        if (form_ && !scroll_) form_->ScrollIfSmallerThanDesigned(size());
        if (scroll_) scroll_->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (form_ && !form_->AskClose()) {
            event->ignore();
            return;
        }
        event->accept();
        if (form_) form_->AfterClosed();
    }

    // Escape that no child took closes the form when the setting is on.
    void keyPressEvent(QKeyEvent* event) override {
        if (form_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
            form_->closeOnEscape_) {
            form_->modalResult_ = -1;
            form_->Close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    CFormWindow* form_;
    QPointer<QScrollArea> scroll_;
};

namespace {
// Qt rounds each way with qRound: a logical length l shows as qRound(l * f) device pixels, and
// a device length n that the window system reports reads as qRound(n * (1 / f)). These
// answer the questions the placement asks of that rounding; all exact at f = 1.

int ToDevice(int logical, double f) {
    return qRound(logical * f);
}

// The largest logical length that shows in at most n device pixels.
int LogicalAtMost(int n, double f) {
    int l = int(std::floor(n / f)) + 2;
    while (qRound(l * f) > n)
        --l;
    return l;
}

// The smallest logical length that shows in at least n device pixels.
int LogicalAtLeast(int n, double f) {
    int l = int(std::ceil(n / f)) - 2;
    while (qRound(l * f) < n)
        ++l;
    return l;
}

// The device lengths that read as the logical length l: the largest and the smallest.
int DeviceAtMost(int l, double f) {
    int n = int(std::ceil((l + 0.5) * f)) + 2;
    while (qRound(n * (1.0 / f)) > l)
        --n;
    return n;
}
int DeviceAtLeast(int l, double f) {
    int n = int(std::floor((l - 0.5) * f)) - 2;
    while (qRound(n * (1.0 / f)) < l)
        ++n;
    return n;
}

double FactorOf(const DeviceScale& scale) {
    return scale.factor > 0 ? scale.factor : 1.0; // also catches NaN
}

// The device pixels that surely belong to a work area read in logical pixels: its edges
// came back from device pixels rounded, so the far ones may lie a pixel nearer.
QRect DeviceAreaInside(const QRect& area, const DeviceScale& scale) {
    const double f = FactorOf(scale);
    const QPoint o = scale.origin;
    const int left = o.x() + DeviceAtMost(area.left() - o.x(), f);
    const int top = o.y() + DeviceAtMost(area.top() - o.y(), f);
    const int right =
        o.x() + DeviceAtLeast(area.left() - o.x(), f) + DeviceAtLeast(area.width(), f); // exclusive
    const int bottom =
        o.y() + DeviceAtLeast(area.top() - o.y(), f) + DeviceAtLeast(area.height(), f);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The most device pixels a frame read in logical pixels can take on each side.
QMargins DeviceFrameAtMost(const QMargins& frame, const DeviceScale& scale) {
    const double f = FactorOf(scale);
    return {DeviceAtMost(frame.left(), f), DeviceAtMost(frame.top(), f),
            DeviceAtMost(frame.right(), f), DeviceAtMost(frame.bottom(), f)};
}

// Where the window system puts a top-level client placed at r in logical pixels.
QRect DeviceClient(const QRect& r, const DeviceScale& scale) {
    const double f = FactorOf(scale);
    const QPoint o = scale.origin;
    return QRect(o + QPoint(ToDevice(r.left() - o.x(), f), ToDevice(r.top() - o.y(), f)),
                 QSize(ToDevice(r.width(), f), ToDevice(r.height(), f)));
}
} // namespace

DeviceScale FormDeviceScale(const QWidget* near) {
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return {screen->devicePixelRatio(), screen->geometry().topLeft()};
}

QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame,
                      const DeviceScale& scale) {
    return PlaceInWorkArea(client, area, frame, area.center(), scale);
}

QSize ClientRoomInWorkArea(const QRect& area, const QMargins& frame, const DeviceScale& scale) {
    const double f = FactorOf(scale);
    const QSize room =
        DeviceAreaInside(area, scale).size().shrunkBy(DeviceFrameAtMost(frame, scale));
    return {LogicalAtMost(room.width(), f), LogicalAtMost(room.height(), f)};
}

// Placed in device pixels, where the window is whole or not: the logical position and size
// are those whose rounding lands inside.
QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame,
                      const QPoint& centre, const DeviceScale& scale) {
    const double f = FactorOf(scale);
    const QPoint o = scale.origin;
    const QRect inside = DeviceAreaInside(area, scale);
    const QMargins border = DeviceFrameAtMost(frame, scale);
    QSize size = client.boundedTo(ClientRoomInWorkArea(area, frame, scale)).expandedTo(QSize(1, 1));
    QRect whole(QPoint(0, 0),
                QSize(ToDevice(size.width(), f), ToDevice(size.height(), f)).grownBy(border));
    whole.moveCenter(DeviceClient(QRect(centre, QSize()), scale).topLeft());
    whole.moveTopLeft(QPoint(qMin(whole.left(), inside.right() + 1 - whole.width()),
                             qMin(whole.top(), inside.bottom() + 1 - whole.height())));
    // A work area smaller than the frame alone: the title bar stays reachable.
    whole.moveTopLeft(QPoint(qMax(whole.left(), inside.left()), qMax(whole.top(), inside.top())));
    // The first logical position at or past the device one; where that puts the far side a
    // pixel past the edge, the window moves back while its near side stays inside, else the
    // size gives way.
    const QPoint at(o.x() + LogicalAtLeast(whole.left() + border.left() - o.x(), f),
                    o.y() + LogicalAtLeast(whole.top() + border.top() - o.y(), f));
    QRect placed(at, size);
    while (placed.width() > 1 &&
           DeviceClient(placed, scale).right() + border.right() > inside.right()) {
        const QRect back = placed.translated(-1, 0);
        if (DeviceClient(back, scale).left() - border.left() >= inside.left())
            placed = back;
        else
            placed.setWidth(placed.width() - 1);
    }
    while (placed.height() > 1 &&
           DeviceClient(placed, scale).bottom() + border.bottom() > inside.bottom()) {
        const QRect back = placed.translated(0, -1);
        if (DeviceClient(back, scale).top() - border.top() >= inside.top())
            placed = back;
        else
            placed.setHeight(placed.height() - 1);
    }
    return placed;
}

bool FrameInsideWorkArea(const QRect& client, const QMargins& frame, const QRect& area,
                         const DeviceScale& scale) {
    return DeviceAreaInside(area, scale)
        .contains(DeviceClient(client, scale).marginsAdded(DeviceFrameAtMost(frame, scale)));
}

QSize ScrollingClientSize(const QSize& designed, const QSize& bars, const QSize& room) {
    const bool wide = designed.width() > room.width(), tall = designed.height() > room.height();
    QSize size = designed.boundedTo(room);
    if (tall && !wide) size.setWidth(qMin(designed.width() + bars.width(), room.width()));
    if (wide && !tall) size.setHeight(qMin(designed.height() + bars.height(), room.height()));
    return size.expandedTo(QSize(1, 1));
}

namespace {
std::optional<QRect>& WorkAreaOverride() {
    static std::optional<QRect> area;
    return area;
}
} // namespace

QRect FormWorkArea(const QWidget* near) {
    if (WorkAreaOverride()) return *WorkAreaOverride();
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect SetWorkAreaForTesting(const QRect& area) {
    const QRect previous = WorkAreaOverride().value_or(QRect());
    if (area.isValid())
        WorkAreaOverride() = area;
    else
        WorkAreaOverride().reset();
    return previous;
}

namespace {
// The frame around a window's client area; none while the window manager has given none.
QMargins FrameMarginsOf(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The frame (title bar and borders) the window manager gives our windows, as seen on a
// window already shown; none before the first one.
QMargins KnownFrameMargins() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow()) continue;
        const QMargins m = FrameMarginsOf(w);
        if (!m.isNull()) return m;
    }
    return {};
}
} // namespace

CFormWindow::CFormWindow() = default;

CFormWindow::~CFormWindow() {
    if (formWidget_) formWidget_->Detach();
    if (modalLoop_) modalLoop_->exit(modalResult_);
}

QWidget* CFormWindow::MakeWidget(QWidget* parent) {
    Qt::WindowFlags flags = asChild_ ? Qt::Widget : Qt::Window;
    auto* w = new FormWidget(this, parent, flags);
    formWidget_ = w;
    if (!asChild_) w->setAttribute(Qt::WA_QuitOnClose, parentForm_ == nullptr);
    return w;
}

bool CFormWindow::Create(CFormWindow* parent, bool asChild) {
    if (HasWindow()) return true;
    parentForm_ = parent;
    asChild_ = asChild && parent && parent->HasWindow();
    QWidget* parentWidget = parent ? parent->Widget() : nullptr;
    const QSize size = DefaultSize();
    QRect r(QPoint(0, 0), size);
    QRect area;
    QMargins frame;
    QPoint centre;
    DeviceScale scale;
    designed_ = QSize();
    if (!asChild_) {
        area = FormWorkArea(parentWidget);
        scale = FormDeviceScale(parentWidget);
        if (area.isValid()) {
            // Centred on the owner or the screen, and all of it (title bar included) kept
            // on the screen.
            centre = parentWidget ? parentWidget->frameGeometry().center() : area.center();
            frame = KnownFrameMargins();
            frameChecked_ = false;
            r = PlaceInWorkArea(size, area, frame, centre, scale);
        } else if (parentWidget) {
            r.moveCenter(parentWidget->frameGeometry().center());
        }
    }
    const bool wasVisible = IsVisible();
    SetVisible(false); // forms appear when shown, after their children exist
    const bool ok = CreateInWidget(parentWidget, r, Id());
    if (ok && asChild_ && wasVisible) SetVisible(true);
    if (ok && HasWindow() && area.isValid() && r.size() != size && !keepInsideWorkArea_)
        FitInWorkArea(size, area, frame, centre, scale);
    if (ok && !asChild_) designed_ = size;
    return ok;
}

QScrollArea* CFormWindow::ContentScrollArea() const {
    auto* w = dynamic_cast<FormWidget*>(Widget());
    return w ? w->ScrollArea() : nullptr;
}

QScrollArea* CFormWindow::ScrollContent(const QSize& designed) {
    auto* window = dynamic_cast<FormWidget*>(Widget());
    if (!window) return nullptr;
    if (window->ScrollArea()) return window->ScrollArea();
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->resize(designed);
    // In their stacking order, so the one above stays above; hidden ones stay hidden.
    const QObjectList children = window->children();
    for (QObject* o : children) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child == scroll || child->isWindow()) continue;
        const QRect g = child->geometry();
        child->setParent(content);
        child->setGeometry(g);
    }
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // the window's background shows through
    window->SetScrollArea(scroll);
    scroll->lower();
    scroll->show();
    return scroll;
}

// A form that lays itself out again follows its size; any other one keeps its designed
// layout and scrolls it in a window the user has made smaller.
void CFormWindow::ScrollIfSmallerThanDesigned(const QSize& client) {
    if (keepInsideWorkArea_ || !designed_.isValid() || !HasWindow()) return;
    if (client.width() < designed_.width() || client.height() < designed_.height())
        ScrollContent(designed_);
}

void CFormWindow::FitInWorkArea(const QSize& designed, const QRect& area, const QMargins& frame,
                                const QPoint& centre, const DeviceScale& scale) {
    QWidget* w = Widget();
    QRect r = PlaceInWorkArea(designed, area, frame, centre, scale);
    // A designed client that the screen cannot hold: its controls stay where they were
    // designed, and scroll, so that every one of them can still be reached. Only the
    // direction that does not fit scrolls: the other keeps its length, its scroll bar
    // beside it.
    if (r.size() != designed && !keepInsideWorkArea_) {
        if (QScrollArea* scroll = ScrollContent(designed)) {
            const QSize bars(scroll->verticalScrollBar()->sizeHint().width(),
                             scroll->horizontalScrollBar()->sizeHint().height());
            const QSize room = ClientRoomInWorkArea(area, frame, scale);
            r = PlaceInWorkArea(ScrollingClientSize(designed, bars, room), area, frame, centre,
                                scale);
        }
    }
    w->setGeometry(r);
}

void CFormWindow::KeepFrameInWorkArea() {
    QWidget* w = Widget();
    if (!w || asChild_ || frameChecked_) return;
    const QRect f = w->frameGeometry();
    const QMargins frame = FrameMarginsOf(w);
    // The placement may have assumed another frame than the one the window manager puts on
    // when it maps the window, and a change of window flags moves the window by its frame:
    // checked on each show, move and expose until the frame is known, then left to the user.
    if (!frame.isNull()) frameChecked_ = true;
    const QRect area = FormWorkArea(parentForm_ ? parentForm_->Widget() : nullptr);
    // Whole or not in device pixels: at Qt's own scale the logical frame and area are both
    // rounded, and may seem to fit where the window is a pixel past the screen's edge.
    const DeviceScale scale = FormDeviceScale(w);
    if (!area.isValid() || FrameInsideWorkArea(w->geometry(), frame, area, scale)) return;
    const QScrollArea* scroll = ContentScrollArea();
    FitInWorkArea(scroll && scroll->widget() ? scroll->widget()->size() : w->size(), area, frame,
                  f.center(), scale);
}

void CFormWindow::OnWindowCreated() {
    QWidget* w = Widget();
    activatedOnce_ = false;
    if (alwaysOnTop_ && !asChild_) {
        // Changing the flags moves the window by its frame's corner: its placement is
        // given back as the client's.
        const QRect placed = w->geometry();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        w->setGeometry(placed);
    }
    rg_ZuJianBuJuQi::OnWindowCreated();
}

void CFormWindow::OnWindowDestroyed() {
    if (formWidget_) formWidget_->Detach();
    formWidget_.clear();
    rg_ZuJianBuJuQi::OnWindowDestroyed();
}

void CFormWindow::ShowForm() {
    if (!HasWindow() && !Create(parentForm_, asChild_)) return;
    SetVisible(true);
    Widget()->raise();
}

int CFormWindow::ShowModal(CFormWindow* parent) {
    if (!HasWindow() && !Create(parent, false)) return -1;
    modalResult_ = -1;
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    SetVisible(true);
    QEventLoop loop;
    modalLoop_ = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    if (HasWindow()) Widget()->setWindowModality(Qt::NonModal);
    return result;
}

bool CFormWindow::AskClose() {
    if (closing_) return false;
    closing_ = true;
    const bool refused = CloseRequest.Raise(this) != 0 || CloseQuery.Raise(this) != 0;
    closing_ = false;
    return !refused;
}

void CFormWindow::AfterClosed() {
    // A closed form's window is gone, as its children are; the object stays and can create
    // it again.
    ReleaseWindowLater();
    if (modalLoop_) modalLoop_->exit(modalResult_);
}

bool CFormWindow::Close() {
    if (!HasWindow()) return false;
    return Widget()->close();
}

void CFormWindow::SetAlwaysOnTop(bool on) {
    alwaysOnTop_ = on;
    if (QWidget* w = Widget(); w && !asChild_) {
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (visible) w->show(); // changing flags hides a top-level window
    }
}

bool CFormWindow::IsMinimized() const {
    return HasWindow() && Widget()->isMinimized();
}

void CFormWindow::ShowNormal() {
    if (HasWindow()) Widget()->showNormal();
}

void CFormWindow::Activate() {
    if (!HasWindow()) return;
    Widget()->raise();
    Widget()->activateWindow();
}

bool CFormWindow::FilterWindowEvent(QObject* watched, QEvent* event) {
    if (watched == Widget()) {
        if (event->type() == QEvent::WindowActivate) {
            if (!activatedOnce_) {
                activatedOnce_ = true;
                FirstActivation.Raise(this);
            }
            Activated.Raise(this);
        } else if (event->type() == QEvent::WindowDeactivate) {
            Deactivated.Raise(this);
        } else if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
            KeepFrameInWorkArea();
        } else if (event->type() == QEvent::WindowTitleChange) {
            // A title set on the window directly (the version filled in) is the form's too.
            CWinControl::SetText(Widget()->windowTitle());
        }
    }
    return rg_ZuJianBuJuQi::FilterWindowEvent(watched, event);
}
