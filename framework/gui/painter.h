#pragma once
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <memory>

#include "framework/gui/control.h"

class QPainter;
class PainterWidget;

// Painter canvas: a window that shows its back-buffer image. Drawing goes into the image
// (GDI-like operations below, or QPainter through BeginPaint) and the window repaints
// from it; painting never runs handlers. Colours are COLORREF values; -1 means none
// (hollow brush, transparent text background).
class rg_painter : public CWinControl {
public:
    rg_painter();
    ~rg_painter() override;

    enum PenStyle { PenSolid = 0, PenDash = 1, PenDot = 2, PenDashDot = 3, PenNull = 5 };

    int backColour = 0xFFFFFF;
    int penColour = 0;
    int penStyle = PenSolid;
    int penWidth = 1;
    int brushColour = 0xFFFFFF;
    int textColour = 0;
    int textBackColour = -1;

    // The image the window shows; its size follows the window's client size.
    QImage& BackBuffer() { return back_; }
    const QImage& BackBuffer() const { return back_; }
    // A painter on the back buffer with the canvas font; end it before the next operation.
    std::unique_ptr<QPainter> BeginPaint();
    // Schedules the window to show the back buffer.
    void Refresh();
    // Rebuilds the back buffer at the window's client size now (a hidden canvas gets no
    // resize events), keeping what it holds.
    void FitBufferToWindow();

    void Clear();
    // GDI rectangle: brush inside, pen outline, covering left..right-1, top..bottom-1.
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(int left, int top, int right, int bottom, int colour);
    // A line from (x1, y1) to (x2, y2), the end point itself not drawn.
    void Line(int x1, int y1, int x2, int y2);
    void Polygon(const QList<QPoint>& points);
    // Draws an image scaled into the rectangle. mode 1 is a plain copy; other modes draw
    // it over what is there.
    void DrawImage(const QImage& image, int x, int y, int width, int height, int mode = 1);
    // Text with its cell's top-left at x, y, in the text colour (and back colour unless -1).
    void DrawText(int x, int y, const QString& text);
    // Width and height of a one-line text in the canvas font; 0, 0 without a window.
    QSize MeasureText(const QString& text) const;
    QFont CanvasFont() const;
    // Copies the whole image onto another canvas (its back buffer and its window).
    void CopyTo(rg_painter& target) const;

    int Width() const { return ClientWidth(); }
    void SetWidth(int width) { Resize(width, ClientHeight()); }

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    bool FilterWindowEvent(QObject* watched, QEvent* event) override;

private:
    friend class PainterWidget;
    void FitBuffer(const QSize& size);
    QImage back_;
    // The window made by this canvas, which may outlive it when released for later deletion.
    QPointer<PainterWidget> made_;
};
