#include "framework/gui/painter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"

class PainterWidget : public QWidget {
public:
    PainterWidget(rg_painter* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        PaintSection section; // no pumping, hence no handlers, while painting
        QPainter p(this);
        if (owner_ && !owner_->back_.isNull()) {
            p.drawImage(event->rect(), owner_->back_, event->rect());
        } else {
            p.fillRect(event->rect(), palette().window());
        }
    }

private:
    rg_painter* owner_;
};

rg_painter::rg_painter() = default;

rg_painter::~rg_painter() {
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
    const QSize s(std::max(1, size.width()), std::max(1, size.height()));
    if (back_.size() == s) return;
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(ColorFromColorRef(uint32_t(backColour)));
    if (!back_.isNull()) {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, back_);
    }
    back_ = std::move(img);
}

bool rg_painter::FilterWindowEvent(QObject* watched, QEvent* event) {
    if (watched == Widget() && event->type() == QEvent::Resize)
        FitBuffer(static_cast<QResizeEvent*>(event)->size());
    return CWinControl::FilterWindowEvent(watched, event);
}

QFont rg_painter::CanvasFont() const {
    if (HasWindow()) return Widget()->font();
    return FontText().isEmpty() ? QFont() : FontFromDescription(FontText());
}

std::unique_ptr<QPainter> rg_painter::BeginPaint() {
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

namespace {
QPen MakePen(int colour, int style, int width) {
    if (style == rg_painter::PenNull || colour < 0) return QPen(Qt::NoPen);
    QPen pen(ColorFromColorRef(uint32_t(colour)));
    pen.setWidth(std::max(1, width));
    pen.setCosmetic(width <= 1); // one-pixel lines hit the same pixels as GDI's
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (style) {
    case rg_painter::PenDash:
        pen.setStyle(Qt::DashLine);
        break;
    case rg_painter::PenDot:
        pen.setStyle(Qt::DotLine);
        break;
    case rg_painter::PenDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    default:
        break;
    }
    return pen;
}
} // namespace

void rg_painter::Clear() {
    if (back_.isNull()) FitBuffer(HasWindow() ? Widget()->size() : QSize(1, 1));
    back_.fill(ColorFromColorRef(uint32_t(backColour)));
    Refresh();
}

void rg_painter::FillRect(int left, int top, int right, int bottom, int colour) {
    if (right <= left || bottom <= top || colour < 0) return;
    auto p = BeginPaint();
    p->fillRect(QRect(left, top, right - left, bottom - top), ColorFromColorRef(uint32_t(colour)));
    p.reset();
    Refresh();
}

void rg_painter::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    auto p = BeginPaint();
    const QRect r(left, top, right - left, bottom - top);
    if (brushColour >= 0) p->fillRect(r, ColorFromColorRef(uint32_t(brushColour)));
    const QPen pen = MakePen(penColour, penStyle, 1);
    if (pen.style() != Qt::NoPen) {
        // Qt's outline of a w x h rectangle covers w+1 x h+1 pixels; GDI's covers w x h.
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.reset();
    Refresh();
}

void rg_painter::Line(int x1, int y1, int x2, int y2) {
    const QPen pen = MakePen(penColour, penStyle, penWidth);
    if (pen.style() == Qt::NoPen || (x1 == x2 && y1 == y2)) return;
    auto p = BeginPaint();
    p->setPen(pen);
    // GDI leaves out the end point; so does Qt's one-pixel line, so the ends match.
    p->drawLine(x1, y1, x2, y2);
    p.reset();
    Refresh();
}

void rg_painter::Polygon(const QList<QPoint>& points) {
    if (points.size() < 2) return;
    auto p = BeginPaint();
    p->setPen(MakePen(penColour, penStyle, 1));
    p->setBrush(brushColour >= 0 ? QBrush(ColorFromColorRef(uint32_t(brushColour))) : QBrush());
    p->drawPolygon(QPolygon(points));
    p.reset();
    Refresh();
}

void rg_painter::DrawImage(const QImage& image, int x, int y, int width, int height, int mode) {
    if (image.isNull() || width <= 0 || height <= 0) return;
    auto p = BeginPaint();
    // Plain copy of an image with alpha shows what the alpha lets through, as the
    // program's icons expect; other modes are not used by the program.
    (void)mode;
    p->setRenderHint(QPainter::SmoothPixmapTransform, image.size() != QSize(width, height));
    p->drawImage(QRect(x, y, width, height), image);
    p.reset();
    Refresh();
}

void rg_painter::DrawText(int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    auto p = BeginPaint();
    const QFontMetrics fm(p->font());
    const QRect cell(x, y, fm.horizontalAdvance(text), fm.height());
    if (textBackColour >= 0) p->fillRect(cell, ColorFromColorRef(uint32_t(textBackColour)));
    p->setPen(ColorFromColorRef(uint32_t(std::max(0, textColour))));
    p->drawText(QPoint(x, y + fm.ascent()), text);
    p.reset();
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
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(0, 0, back_);
    p.reset();
    target.Refresh();
}
