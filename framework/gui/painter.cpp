/*
 * A canvas control that draws into an off-screen ARGB image and lets its widget show that image.
 * Callers paint through BeginPaint or the buffer directly, then call Refresh; the widget's
 * paintEvent copies the exposed area from the image. FitBuffer keeps the image at the widget's
 * size, keeping old pixels at the top left and filling new area with backColour; resize events
 * reach it through FilterWindowEvent. The widget holds a raw pointer back to its canvas, which the
 * canvas's destructor clears because the widget may outlive it.
 */
#include "framework/gui/painter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"

class PainterWidget : public QWidget {
public:
    PainterWidget(rg_painter* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        // The widget paints every pixel itself, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        PaintSection section; // no pumping, hence no handlers, while painting
        QPainter p(this);
        if (owner_ && !owner_->back_.isNull()) {
            // Copies only the exposed rectangle from the buffer, at the same position.
            p.drawImage(event->rect(), owner_->back_, event->rect());
        } else {
            // Without a canvas or an image, the palette's window colour is shown instead of stale
            // pixels.
            p.fillRect(event->rect(), palette().window());
        }
    }

private:
    rg_painter* owner_;
};

rg_painter::rg_painter() = default;

rg_painter::~rg_painter() {
    // The guarded pointer is null if the widget was already deleted, so only a live widget is
    // detached.
    if (made_) made_->Detach();
}

QWidget* rg_painter::MakeWidget(QWidget* parent) {
    made_ = new PainterWidget(this, parent);
    return made_;
}

void rg_painter::OnWindowCreated() {
    FitBuffer(Widget()->size());
}

void rg_painter::FitBuffer(const QSize& size) {
    // At least 1 by 1, because a zero-sized image is null and could not be painted on.
    const QSize s(std::max(1, size.width()), std::max(1, size.height()));
    // Same size: the buffer and its drawing are kept untouched.
    if (back_.size() == s) return;
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(ColorFromColorRef(uint32_t(backColour)));
    if (!back_.isNull()) {
        QPainter p(&img);
        // Source mode copies the old pixels, alpha included, instead of blending them; growing a
        // 100x50 image to 120x60 keeps the old area and fills the new strip with backColour.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, back_);
    }
    back_ = std::move(img);
}

bool rg_painter::FilterWindowEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Resize)
        FitBuffer(static_cast<QResizeEvent*>(event)->size());
    // The event always continues to the base control's handling.
    return CWinControl::FilterWindowEvent(watched, event);
}

QFont rg_painter::CanvasFont() const {
    // A live window's font takes precedence over the font description.
    if (HasWindow()) return Widget()->font();
    return FontText().isEmpty() ? QFont() : FontFromDescription(FontText());
}

std::unique_ptr<QPainter> rg_painter::BeginPaint() {
    // The buffer is made on first use; without a window it starts at 1 by 1 until a size arrives.
    if (back_.isNull()) FitBuffer(HasWindow() ? Widget()->size() : QSize(1, 1));
    auto p = std::make_unique<QPainter>(&back_);
    p->setFont(CanvasFont());
    return p;
}

void rg_painter::Refresh() {
    Repaint();
}

void rg_painter::FitBufferToWindow() {
    if (HasWindow()) FitBuffer(Widget()->size());
}

void rg_painter::Clear() {
    if (back_.isNull()) FitBuffer(HasWindow() ? Widget()->size() : QSize(1, 1));
    back_.fill(ColorFromColorRef(uint32_t(backColour)));
    Refresh();
}

QSize rg_painter::MeasureText(const QString& text) const {
    if (!HasWindow()) return QSize(0, 0);
    const QFontMetrics fm(CanvasFont());
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void rg_painter::CopyTo(rg_painter& target) const {
    if (back_.isNull()) return;
    auto p = target.BeginPaint();
    // Source mode replaces the target's pixels, alpha included, rather than blending over them.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(0, 0, back_);
    // The painter must end before the refresh so that the image is no longer being painted on when
    // it is shown.
    p.reset();
    target.Refresh();
}
