#include "framework/gui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

// The form's window: turns the close box into the form's close protocol.
class FormWidget : public QWidget {
public:
    FormWidget(CFormWindow* form, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), form_(form) {}
    void Detach() { form_ = nullptr; }

protected:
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
};

QRect PlaceInWorkArea(const QSize& client, const QRect& area, const QMargins& frame) {
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QSize size = client.boundedTo(room).expandedTo(QSize(1, 1));
    QRect whole(QPoint(0, 0), size.grownBy(frame));
    whole.moveCenter(area.center());
    // A work area smaller than the frame alone: the title bar stays reachable.
    whole.moveTopLeft(QPoint(qMax(whole.left(), area.left()), qMax(whole.top(), area.top())));
    return whole.marginsRemoved(frame);
}

namespace {
// The frame (title bar and borders) the window manager gives our windows, as seen on a
// window already shown; none before the first one.
QMargins KnownFrameMargins() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow()) continue;
        const QRect f = w->frameGeometry(), g = w->geometry();
        const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
        if (!m.isNull()) return m;
    }
    return {};
}
} // namespace

CFormWindow::CFormWindow() = default;

CFormWindow::~CFormWindow() {
    if (auto* w = dynamic_cast<FormWidget*>(Widget())) w->Detach();
    if (modalLoop_) modalLoop_->exit(modalResult_);
}

QWidget* CFormWindow::MakeWidget(QWidget* parent) {
    Qt::WindowFlags flags = asChild_ ? Qt::Widget : Qt::Window;
    auto* w = new FormWidget(this, parent, flags);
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
    if (!asChild_) {
        QRect area;
        if (parentWidget)
            area = parentWidget->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        if (area.isValid() && parentWidget)
            r.moveCenter(area.center());
        else if (area.isValid() && keepInsideWorkArea_)
            r = PlaceInWorkArea(size, area, KnownFrameMargins());
        else if (area.isValid())
            r.moveCenter(area.center());
    }
    const bool wasVisible = IsVisible();
    SetVisible(false); // forms appear when shown, after their children exist
    const bool ok = CreateInWidget(parentWidget, r, Id());
    if (ok && asChild_ && wasVisible) SetVisible(true);
    return ok;
}

void CFormWindow::OnWindowCreated() {
    QWidget* w = Widget();
    activatedOnce_ = false;
    if (alwaysOnTop_) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    rg_ZuJianBuJuQi::OnWindowCreated();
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

void CFormWindow::EndModal(int result) {
    modalResult_ = result;
    Close();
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
        } else if (event->type() == QEvent::WindowTitleChange) {
            // A title set on the window directly (the version filled in) is the form's too.
            CWinControl::SetText(Widget()->windowTitle());
        }
    }
    return rg_ZuJianBuJuQi::FilterWindowEvent(watched, event);
}
