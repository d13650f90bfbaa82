#pragma once
// The common shape of the drawn components: a container window holding a hidden drawing
// canvas (a back-buffer image) and a visible canvas that alone takes the mouse, the focus,
// the keys and the tooltip. The container learns about input only through the events the
// visible canvas routes to it, and about its own creation, size and first show.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/gui/control.h"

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
    ~ViewCanvasWidget() override;
    int Id() const { return id_; }
    friend class DrawnControlShell;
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
    int wheelRemainder_ = 0;
    QImage picture_;
};

// A drawn component is a framework control: its window (the container) is made like any
// other control's, in a framework container at a designer rectangle or under a widget.
class DrawnControlShell : public CWinControl {
public:
    DrawnControlShell() = default;
    ~DrawnControlShell() override;

    using CWinControl::CreateInContainer;
    // Creates the component's window in parent at (x, y) with the given pixel size; a
    // width or height of 0 takes the component's default. Returns false when the window
    // already exists.
    bool CreateInContainer(QWidget* parent, int x = 0, int y = 0, int width = 0, int height = 0);
    QWidget* Window() const { return Widget(); }
    ViewCanvasWidget* ViewCanvas() const { return view_; }
    // The picture last drawn on the hidden canvas and the one the visible canvas shows.
    const QImage& DrawCanvasPicture() const { return drawBuffer_; }
    QImage ViewPicture() const { return view_ ? view_->Picture() : QImage(); }
    // Identity is the only equality of components.
    bool IsEqual(const DrawnControlShell& other) const { return this == &other; }
    virtual const char* ClassName() const = 0;
    virtual bool IsKindOf(const char* className) const;
    QSize DefaultSize() const override;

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
    // The default size in 96-dpi units (scaled by the DPI factor and rounded).
    virtual QSize DefaultDesignerSize() const = 0;
    virtual int ViewCanvasId() const { return 103; }
    // Extra children (timers); the canvases exist already.
    virtual void CreateExtraChildren(QWidget* container) {}
    virtual void OnCreated() {}
    virtual void OnResized() {}
    virtual void OnShown() {}

    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    // The visible canvas takes the focus and the keys.
    QWidget* InputWidget() const override;

    // The hidden canvas, sized to the client area.
    QImage& DrawBuffer() { return drawBuffer_; }
    // Copies the hidden canvas's picture onto the visible one in one step.
    void PresentDrawBuffer();
    // A handler may destroy its component; code after raising an event checks this.
    std::weak_ptr<int> AliveToken() const { return alive_; }

private:
    friend class ViewCanvasWidget;
    // Cleared by the canvas's own destructor, so nothing reaches it while Qt tears down
    // its QWidget part.
    ViewCanvasWidget* view_ = nullptr;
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
