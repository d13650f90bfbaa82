#pragma once
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <memory>

#include "framework/gui/control.h"

class QPainter;
class PainterWidget;

// Painter canvas: a window that shows its back-buffer image. Drawing goes into the image
// through a QPainter (BeginPaint, or on BackBuffer itself) and the window repaints from it;
// painting never runs handlers. The drawn controls' GDI-exact shapes are widgets/draw_kit's.
// Colours are COLORREF values.
class rg_painter : public CWinControl {
public:
    rg_painter();
    ~rg_painter() override;

    int backColour = 0xFFFFFF;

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

    // Fills the back buffer with the back colour.
    void Clear();
    // Width and height of a one-line text in the canvas font; 0, 0 without a window.
    QSize MeasureText(const QString& text) const;
    QFont CanvasFont() const;
    // Copies the whole image onto another canvas (its back buffer and its window).
    void CopyTo(rg_painter& target) const;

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
