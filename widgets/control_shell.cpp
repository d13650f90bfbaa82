#include "widgets/control_shell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/keys.h"

namespace {
// The component's own window: reports its size changes and its showing.
class ShellContainer : public QWidget {
public:
    ShellContainer(DrawnControlShell* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent*) override { owner_->HandleResize(width(), height()); }
    void showEvent(QShowEvent*) override { owner_->HandleShown(); }

private:
    DrawnControlShell* owner_;
};
} // namespace

ViewCanvasWidget::ViewCanvasWidget(DrawnControlShell* owner, int id, QWidget* parent)
    : QWidget(parent), owner_(owner), id_(id) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

ViewCanvasWidget::~ViewCanvasWidget() {
    if (owner_ && owner_->view_ == this) owner_->view_ = nullptr;
}

void ViewCanvasWidget::ShowPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ViewCanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void ViewCanvasWidget::mousePressEvent(QMouseEvent* e) {
    if (!owner_) return; // its component is gone
    const QPoint pos = e->position().toPoint();
    const int mods = ModifierWord(e->modifiers());
    // The press that completes a double click arrives as the double click alone.
    if (e->flags() & Qt::MouseEventCreatedDoubleClick) return;
    if (e->button() == Qt::LeftButton)
        owner_->OnCanvasLeftDown(id_, pos.x(), pos.y(), mods);
    else if (e->button() == Qt::RightButton)
        owner_->OnCanvasRightDown(id_, pos.x(), pos.y(), mods);
}

void ViewCanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!owner_) return; // its component is gone
    const QPoint pos = e->position().toPoint();
    const int mods = ModifierWord(e->modifiers());
    if (e->button() == Qt::LeftButton)
        owner_->OnCanvasLeftUp(id_, pos.x(), pos.y(), mods);
    else if (e->button() == Qt::RightButton)
        owner_->OnCanvasRightUp(id_, pos.x(), pos.y(), mods);
}

void ViewCanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!owner_) return; // its component is gone
    // Not forwarded to the press handler: a double click is its own event here.
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    owner_->OnCanvasDoubleClick(id_, pos.x(), pos.y(), ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!owner_) return; // its component is gone
    const QPoint pos = e->position().toPoint();
    owner_->OnCanvasMouseMove(id_, pos.x(), pos.y(), ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::wheelEvent(QWheelEvent* e) {
    if (!owner_) return; // its component is gone
    // High-resolution wheels send less than one notch per event: keep the remainder.
    wheelRemainder_ += e->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0) owner_->OnCanvasWheel(id_, notches, ModifierWord(e->modifiers()));
    e->accept();
}

void ViewCanvasWidget::keyPressEvent(QKeyEvent* e) {
    if (!owner_) return; // its component is gone
    owner_->OnCanvasKeyDown(id_, VirtualKeyFromQt(e->key(), e->modifiers() & Qt::KeypadModifier),
                            ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::focusInEvent(QFocusEvent*) {
    if (!owner_) return; // its component is gone
    owner_->OnCanvasGotFocus(id_);
}
void ViewCanvasWidget::focusOutEvent(QFocusEvent*) {
    if (!owner_) return; // its component is gone
    owner_->OnCanvasLostFocus(id_);
}

DrawnControlShell::~DrawnControlShell() {
    if (view_) view_->owner_ = nullptr; // a window released for later deletion outlives us
    receiver_.MarkDestroying();
    alive_.reset();
    // The window goes while this object is still whole: its canvases call back into it.
    DestroyWindow();
}

bool DrawnControlShell::IsKindOf(const char* className) const {
    return qstrcmp(className, ClassName()) == 0;
}

QSize DrawnControlShell::DefaultSize() const {
    const QSize designer = DefaultDesignerSize();
    return QSize(ScaleDesigner(designer.width()), ScaleDesigner(designer.height()));
}

bool DrawnControlShell::CreateInContainer(QWidget* parent, int x, int y, int width, int height) {
    if (HasWindow()) return false;
    const QSize def = DefaultSize();
    return CreateInWidget(
        parent, QRect(x, y, width > 0 ? width : def.width(), height > 0 ? height : def.height()),
        0);
}

QWidget* DrawnControlShell::MakeWidget(QWidget* parent) {
    auto* container = new ShellContainer(this, parent);
    // Tooltips of drawn components: green text, margins of three DPI-scaled pixels.
    container->setStyleSheet(
        QStringLiteral("QToolTip { color: #008000; padding: %1px; }").arg(ScaleDesigner(3)));
    view_ = new ViewCanvasWidget(this, ViewCanvasId(), container);
    CreateExtraChildren(container);
    return container;
}

void DrawnControlShell::OnWindowCreated() {
    OnCreated();
    // A hidden window gets its first resize event only when shown; the canvases are sized now.
    HandleResize(Widget()->width(), Widget()->height());
}

QWidget* DrawnControlShell::InputWidget() const {
    return view_;
}

void DrawnControlShell::HandleResize(int width, int height) {
    if (!HasWindow() || width <= 0 || height <= 0) return;
    if (drawBuffer_.size() != QSize(width, height)) {
        drawBuffer_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        drawBuffer_.fill(ColorFromColorRef(SystemButtonFaceColour()));
    }
    if (view_) view_->setGeometry(0, 0, width, height);
    OnResized();
}

void DrawnControlShell::HandleShown() {
    if (HasWindow()) OnShown();
}

void DrawnControlShell::PresentDrawBuffer() {
    if (view_) view_->ShowPicture(drawBuffer_.copy());
}

void ShellTimer::Attach(QWidget* owner, std::function<void()> tick) {
    timer_ = new QTimer(owner);
    QObject::connect(timer_.data(), &QTimer::timeout, owner, std::move(tick));
}

void ShellTimer::SetInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    if (!timer_) return;
    timer_->stop();
    if (interval_ > 0) timer_->start(interval_);
}
