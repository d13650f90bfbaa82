/*
 * Draws a heading label and keeps its settings. LabelFields holds the state and streams it in
 * declaration order. PaintLabel paints the fields onto the control's draw buffer. The control
 * measures the text height once its window exists and repaints through Redraw. Redraw paints
 * nothing until the first show sets Shown.
 */
#include "widgets/heading_label.h"

#include <QPainter>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/draw_kit.h"
#include "widgets/fonts.h"
#include "widgets/text_measure.h"

void LabelFields::SaveToStream(CObjectStream& s) const {
    s.WriteAll(Style, ReservedText, AccentColour, TextColour, Caption, BarWidth, FontText, Shown,
               LineColour, TextHeight, GuideLine, TopLineToCaption);
}

void LabelFields::LoadFromStream(CObjectStream& s) {
    s.ReadAll(Style, ReservedText, AccentColour, TextColour, Caption, BarWidth, FontText, Shown,
              LineColour, TextHeight, GuideLine, TopLineToCaption);
}

void PaintLabel(const LabelFields& f, QImage& canvas) {
    const int W = canvas.width(), clientH = canvas.height();
    if (W <= 0 || clientH <= 0) return;
    canvas.fill(ColorFromColorRef(SystemButtonFaceColour()));
    QPainter p(&canvas);
    const int TH = f.TextHeight;
    // The heading row height and the unit gap come from the measured text height. For TH 20, H is
    // 26 and fifth is 4.
    const int H = TH + int(0.3 * TH);
    const int fifth = int(0.2 * TH);
    const QColor accent = ColorFromColorRef(f.AccentColour);
    // A BarWidth of 1 or more is taken in pixels and -1 means no bar. Zero or any other negative
    // value gives fifth, so TH 20 and BarWidth 0 make a 4-pixel bar.
    const int B = f.BarWidth >= 1 ? f.BarWidth : (f.BarWidth == -1 ? 0 : fifth);
    if (f.BarWidth != -1 && B > 0 && H > 0) p.fillRect(QRect(0, 0, B, H), accent);

    // The rule runs at row H from x 0 to W-1, because Line leaves out its end point.
    if (f.Style == 0 || f.Style == 2) drawkit::Line(p, 0, H, W, H, accent);
    QString font = f.FontText.isEmpty() ? DefaultFontText() : f.FontText;
    if (f.Style == 1 || f.Style == 2) {
        // With TopLineToCaption set, the top rule ends where the caption ends: the caption starts
        // at B+fifth and this adds its measured width.
        const int top =
            f.TopLineToCaption
                ? TextWidthCached(TextMeasureSource::ForDescription(font), f.Caption, font) + B +
                      fifth
                : W;
        if (top > 0) drawkit::Line(p, 0, 0, top, 0, accent);
    }

    p.setFont(FontFromDescription(font));
    p.setPen(f.TextColour == kColourUnset ? accent : ColorFromColorRef(f.TextColour));
    // The huge box only anchors the caption's top-left at (B+fifth, fifth), so the text is never
    // wrapped or clipped by the layout.
    p.drawText(QRect(B + fifth, fifth, 100000, 100000),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, f.Caption);

    if (f.GuideLine >= 0) {
        const QColor line = f.LineColour == kColourUnset ? accent : ColorFromColorRef(f.LineColour);
        if (f.GuideLine == 0) {
            // The dotted line starts 1.3×H down, at the bar's middle. For H 26 it runs from y 33
            // to the last row.
            const int top = H + int(0.3 * H);
            p.setPen(QPen(line, 1, Qt::DotLine));
            if (top < clientH) p.drawLine(B / 2, top, B / 2, clientH - 1);
        } else {
            // The solid guide takes the rightmost column, from the rule row down to the bottom
            // edge.
            if (H < clientH) drawkit::Line(p, W - 1, H, W - 1, clientH, line);
        }
    }
}

void rg_VelmarBiaoQian3::OnCreated() {
    QString font = f.FontText.isEmpty() ? DefaultFontText() : f.FontText;
    // PaintLabel takes every height from TextHeight. Until this runs it is 0, and the bar, gaps
    // and rule collapse to row 0.
    f.TextHeight =
        TextHeightCached(TextMeasureSource::ForDescription(font), HeightProbeText(), font);
}

void rg_VelmarBiaoQian3::OnShown() {
    // Only the first show repaints here; every later paint comes from the setters, resizes or
    // Repaint.
    if (f.Shown) return;
    f.Shown = 1;
    Redraw();
}

void rg_VelmarBiaoQian3::SetText(const QString& text) {
    f.Caption = text;
    Redraw();
}

void rg_VelmarBiaoQian3::SetFontText(const QString& fontText) {
    CWinControl::SetFontText(fontText);
    f.FontText = fontText;
    // The height is measured again for the new font before redrawing, but only when a window
    // exists to measure with.
    if (HasWindow()) OnCreated();
    Redraw();
}

void rg_VelmarBiaoQian3::Redraw() {
    if (!f.Shown || !HasWindow() || DrawBuffer().isNull()) return;
    PaintLabel(f, DrawBuffer());
    PresentDrawBuffer();
}

int rg_VelmarBiaoQian3::OnCanvasLeftDown(int, int x, int y, int) {
    LabelPressed.Raise(*this, x, y);
    return 0;
}

int rg_VelmarBiaoQian3::OnCanvasMouseMove(int source, int x, int y, int modifiers) {
    // Moves count only from the view canvas, while a press raises LabelPressed whatever its
    // source.
    if (source == ViewCanvasId()) LabelMouseMoved.Raise(*this, x, y, modifiers);
    return 0;
}
