#include "widgets/control_shell.h"

#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <cmath>

// ---------------------------------------------------------------------------------------
// STAND-IN implementations (see the header).
namespace shell_standin {
namespace {
double g_dpiScale = 1.0;
std::function<QPoint()> g_cursorHook;

// Text is measured on an image, the same kind of device the controls draw on.
const QImage& MeasureDevice() {
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return device;
}
} // namespace

double DpiScale() {
    return g_dpiScale;
}
void SetDpiScaleForTesting(double factor) {
    g_dpiScale = factor < 1.0 ? 1.0 : factor;
}
int ScaleByDpi(int n) {
    return int(n * g_dpiScale);
}
int ScaleDesign(int n) {
    return int(n * g_dpiScale + 0.5);
}

QColor ColorRefToQColor(int32_t c) {
    const uint32_t v = uint32_t(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int32_t SystemButtonFace() {
    return 0xF0F0F0;
}

const QString& DefaultControlFont() {
    static const QString font = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
    return font;
}

const QString& HeightProbeText() {
    static const QString probe = QStringLiteral("国aA永");
    return probe;
}

QFont FontFromText(const QString& description) {
    QFont font;
    const QStringList parts = description.split(QLatin1Char(','));
    auto part = [&](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };
    if (!part(0).isEmpty()) font.setFamily(part(0));
    bool ok = false;
    const int size = part(1).toInt(&ok);
    if (ok && size > 0) font.setPointSize(size);
    if (parts.size() > 2) font.setBold(part(2) == QLatin1String("1"));
    if (parts.size() > 3) font.setItalic(part(3) == QLatin1String("1"));
    if (parts.size() > 4) font.setUnderline(part(4) == QLatin1String("1"));
    if (parts.size() > 5) font.setStrikeOut(part(5) == QLatin1String("1"));
    return font;
}

namespace {
struct Measure {
    int width = 0, height = 0;
};
Measure MeasureLine(const QString& fontText, const QString& text) {
    static QHash<QString, Measure> cache;
    const QString key = fontText + QChar(0x1F) + text;
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFontMetrics fm(FontFromText(fontText), &MeasureDevice());
    Measure m{fm.horizontalAdvance(text), fm.height()};
    cache.insert(key, m);
    return m;
}
} // namespace

int TextWidthCached(const QString& fontText, const QString& text) {
    return MeasureLine(fontText, text).width;
}
int TextHeightCached(const QString& fontText, const QString& text) {
    return MeasureLine(fontText, text).height;
}

int MeasureTextBlock(const QString& fontText, const QStringList& lines, QList<int>& widths,
                     QList<int>& heights, int& totalHeight, int lineGap) {
    int widest = 0;
    totalHeight = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString measured = lines[i].isEmpty() ? QStringLiteral("国") : lines[i];
        const int w = TextWidthCached(fontText, measured);
        const int h = TextHeightCached(fontText, measured);
        widths.append(w);
        heights.append(h);
        totalHeight += h + (i > 0 ? lineGap : 0);
        widest = std::max(widest, w);
    }
    return widest;
}

QImage RenderSvgCached(const QByteArray& svg, int width, int height, int32_t colour, bool useColour,
                       bool noDpiScale) {
    const int w = noDpiScale ? width : ScaleByDpi(width);
    const int h = noDpiScale ? height : ScaleByDpi(height);
    if (svg.isEmpty() || w <= 0 || h <= 0) return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p, QRectF(0, 0, w, h));
    if (useColour) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), ColorRefToQColor(colour));
    }
    return image;
}

QPoint CursorPos() {
    return g_cursorHook ? g_cursorHook() : QCursor::pos();
}
void SetCursorPosHookForTesting(std::function<QPoint()> hook) {
    g_cursorHook = std::move(hook);
}

int VirtualKeyFromQt(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return 0;
    }
}

int ModifierWord(Qt::KeyboardModifiers m) {
    return (m & Qt::ControlModifier ? 0x2000 : 0) | (m & Qt::AltModifier ? 0x4000 : 0) |
           (m & Qt::ShiftModifier ? 0x8000 : 0);
}
} // namespace shell_standin
// ---------------------------------------------------------------------------------------

using namespace shell_standin;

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

void ViewCanvasWidget::ShowPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void ViewCanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void ViewCanvasWidget::mousePressEvent(QMouseEvent* e) {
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
    const QPoint pos = e->position().toPoint();
    const int mods = ModifierWord(e->modifiers());
    if (e->button() == Qt::LeftButton)
        owner_->OnCanvasLeftUp(id_, pos.x(), pos.y(), mods);
    else if (e->button() == Qt::RightButton)
        owner_->OnCanvasRightUp(id_, pos.x(), pos.y(), mods);
}

void ViewCanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Not forwarded to the press handler: a double click is its own event here.
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    owner_->OnCanvasDoubleClick(id_, pos.x(), pos.y(), ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    owner_->OnCanvasMouseMove(id_, pos.x(), pos.y(), ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::wheelEvent(QWheelEvent* e) {
    // High-resolution wheels send less than one notch per event: keep the remainder.
    static thread_local int remainder = 0;
    remainder += e->angleDelta().y();
    const int notches = remainder / 120;
    remainder -= notches * 120;
    if (notches != 0) owner_->OnCanvasWheel(id_, notches, ModifierWord(e->modifiers()));
    e->accept();
}

void ViewCanvasWidget::keyPressEvent(QKeyEvent* e) {
    owner_->OnCanvasKeyDown(id_, VirtualKeyFromQt(e->key()), ModifierWord(e->modifiers()));
}

void ViewCanvasWidget::focusInEvent(QFocusEvent*) {
    owner_->OnCanvasGotFocus(id_);
}
void ViewCanvasWidget::focusOutEvent(QFocusEvent*) {
    owner_->OnCanvasLostFocus(id_);
}

DrawnControlShell::~DrawnControlShell() {
    receiver_.MarkDestroying();
    alive_.reset();
    delete container_.data();
}

bool DrawnControlShell::IsKindOf(const char* className) const {
    return qstrcmp(className, ClassName()) == 0;
}

bool DrawnControlShell::CreateInContainer(QWidget* parent, int x, int y, int width, int height) {
    if (HasWindow()) return false;
    const QSize def = DefaultDesignerSize();
    if (width <= 0) width = ScaleDesign(def.width());
    if (height <= 0) height = ScaleDesign(def.height());
    auto* container = new ShellContainer(this, parent);
    container_ = container;
    // Tooltips of drawn components: green text, margins of three DPI-scaled pixels.
    container->setStyleSheet(QStringLiteral("QToolTip { color: #008000; padding: %1px; }")
                                 .arg(int(3 * DpiScale() + 0.5)));
    view_ = new ViewCanvasWidget(this, ViewCanvasId(), container);
    CreateExtraChildren(container);
    OnCreated();
    container->setGeometry(x, y, width, height);
    HandleResize(container->width(), container->height());
    container->show();
    return true;
}

void DrawnControlShell::HandleResize(int width, int height) {
    if (!HasWindow() || width <= 0 || height <= 0) return;
    if (drawBuffer_.size() != QSize(width, height)) {
        drawBuffer_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        drawBuffer_.fill(ColorRefToQColor(SystemButtonFace()));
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
