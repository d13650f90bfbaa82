#pragma once
// The common shape of the drawn components: a container window holding a hidden drawing
// canvas (a back-buffer image) and a visible canvas that alone takes the mouse, the focus,
// the keys and the tooltip. The container learns about input only through the events the
// visible canvas routes to it, and about its own creation, size and first show.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/base/event.h"

// ---------------------------------------------------------------------------------------
// STAND-IN: the DPI factor, colour conversion, fonts, text measuring, SVG rendering, the
// cursor position and key codes belong to the framework and widget-service layers that are
// being written in parallel. These small private versions keep the drawn controls working
// until those land; replace the namespace by the real functions then.
namespace shell_standin {
double DpiScale();
void SetDpiScaleForTesting(double factor); // at least 1.0
int ScaleByDpi(int n);                     // n * factor, truncated
int ScaleDesign(int n);                    // designer sizes: n * factor + 0.5, truncated
// COLORREF 0x00BBGGRR to a colour.
QColor ColorRefToQColor(int32_t colorRef);
// The system button-face colour as a COLORREF.
int32_t SystemButtonFace();
QFont FontFromText(const QString& description);
// The font every drawn control starts with.
const QString& DefaultControlFont();
// The text whose height is a font's line height.
const QString& HeightProbeText();
// One line of text measured as drawn on a canvas image.
int TextWidthCached(const QString& fontText, const QString& text);
int TextHeightCached(const QString& fontText, const QString& text);
// Widths and heights of each line (an empty line keeps a line's height); returns the
// largest width, totalHeight gets the heights plus lineGap between consecutive lines.
int MeasureTextBlock(const QString& fontText, const QStringList& lines, QList<int>& widths,
                     QList<int>& heights, int& totalHeight, int lineGap);
// Renders SVG source at width x height (scaled by the DPI factor unless noDpiScale), in one
// colour when useColour is set. Empty image when the source cannot be rendered.
QImage RenderSvgCached(const QByteArray& svg, int width, int height, int32_t colour, bool useColour,
                       bool noDpiScale);
// Screen position of the cursor; tests replace it.
QPoint CursorPos();
void SetCursorPosHookForTesting(std::function<QPoint()> hook);
// Windows virtual-key code of a Qt key, and the modifier word (Ctrl 0x2000, Alt 0x4000,
// Shift 0x8000).
int VirtualKeyFromQt(int qtKey);
int ModifierWord(Qt::KeyboardModifiers modifiers);
} // namespace shell_standin
// ---------------------------------------------------------------------------------------

// Colour values with a meaning of their own.
constexpr int32_t kColourUnset = -2;
constexpr int32_t kColourButtonFace = -1;
constexpr int32_t kColourParent = int32_t(0xFF000000u);

class DrawnControlShell;

// The visible canvas: shows the picture copied from the drawing canvas and hands every
// mouse, focus and key event to its component.
class ViewCanvasWidget : public QWidget {
public:
    ViewCanvasWidget(DrawnControlShell* owner, int id, QWidget* parent);
    int Id() const { return id_; }
    void ShowPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    DrawnControlShell* owner_;
    int id_;
    QImage picture_;
};

class DrawnControlShell {
public:
    DrawnControlShell() = default;
    DrawnControlShell(const DrawnControlShell&) = delete;
    DrawnControlShell& operator=(const DrawnControlShell&) = delete;
    virtual ~DrawnControlShell();

    // Creates the component's window in parent at (x, y) with the given pixel size; a
    // size of 0 takes the component's default size. Children are created, then the
    // created event runs. Returns false when the window already exists.
    bool CreateInContainer(QWidget* parent, int x = 0, int y = 0, int width = 0, int height = 0);
    bool HasWindow() const { return !container_.isNull(); }
    QWidget* Window() const { return container_.data(); }
    ViewCanvasWidget* ViewCanvas() const { return view_.data(); }
    // The picture last drawn on the hidden canvas and the one the visible canvas shows.
    const QImage& DrawCanvasPicture() const { return drawBuffer_; }
    QImage ViewPicture() const { return view_ ? view_->Picture() : QImage(); }
    int ClientWidth() const { return drawBuffer_.width(); }
    int ClientHeight() const { return drawBuffer_.height(); }
    // Identity is the only equality of components.
    bool IsEqual(const DrawnControlShell& other) const { return this == &other; }
    virtual const char* ClassName() const = 0;
    virtual bool IsKindOf(const char* className) const;

    // Routed child events (source is the canvas id). Handlers return 0.
    virtual int OnCanvasLeftDown(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasLeftUp(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasDoubleClick(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasRightDown(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasRightUp(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasMouseMove(int source, int x, int y, int modifiers) { return 0; }
    virtual int OnCanvasWheel(int source, int notches, int modifiers) { return 0; }
    virtual int OnCanvasKeyDown(int source, int key, int modifiers) { return 0; }
    virtual int OnCanvasGotFocus(int source) { return 0; }
    virtual int OnCanvasLostFocus(int source) { return 0; }

    // Own window events (the container calls them).
    void HandleResize(int width, int height);
    void HandleShown();

protected:
    virtual QSize DefaultDesignerSize() const = 0;
    virtual int ViewCanvasId() const { return 103; }
    // Extra children (timers); the canvases exist already.
    virtual void CreateExtraChildren(QWidget* container) {}
    virtual void OnCreated() {}
    virtual void OnResized() {}
    virtual void OnShown() {}

    // The hidden canvas, sized to the client area.
    QImage& DrawBuffer() { return drawBuffer_; }
    // Copies the hidden canvas's picture onto the visible one in one step.
    void PresentDrawBuffer();
    // A handler may destroy its component; code after raising an event checks this.
    std::weak_ptr<int> AliveToken() const { return alive_; }
    EventReceiver receiver_;

private:
    QPointer<QWidget> container_;
    QPointer<ViewCanvasWidget> view_;
    QImage drawBuffer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A timer child with the framework timer's interval rule: interval 0 means stopped.
class ShellTimer {
public:
    void Attach(QWidget* owner, std::function<void()> tick);
    void SetInterval(int ms); // 0 stops; a running timer is restarted
    int Interval() const { return interval_; }

private:
    QPointer<QTimer> timer_;
    int interval_ = 0;
};
