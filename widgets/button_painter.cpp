#include "widgets/button_painter.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/bitmap.h"
#include "widgets/control_shell.h"
#include "widgets/draw_kit.h"
#include "widgets/fonts.h"
#include "widgets/text_measure.h"
#include "widgets/window_geometry.h"

namespace {
QImage ImageFromBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

template <class F> void ForEachStreamField(F&& f, auto& b) {
    f(b.Reserved1, b.NoTabStop, b.Caption, b.State, b.TooltipText, b.CentreContent, b.FontText,
      b.MultiLine, b.RoundMark, b.ToggleMode, b.MarkKind, b.Checked, b.Reserved2, b.HoverEffect,
      b.HoverBrightness, b.PaintEnabled, b.GpReady, b.IconDrawWidth, b.IconDrawHeight, b.Shown,
      b.DownSeen, b.HasFocus, b.LastDownTick, b.HoverMouseX, b.HoverMouseY, b.HoverScreenX,
      b.HoverScreenY, b.PictureFill, b.IconGap, b.Padding, b.CentreLines, b.IconTransparentColour,
      b.ParentColour, b.IconRenderHeight, b.IconRenderWidth, b.IconColour, b.TextHeight,
      b.SvgNormal, b.SvgHover, b.SvgPressed, b.SvgDisabled);
}

template <class F> void ForEachColourField(F&& f, auto& b) {
    f(b.TextColourNormal, b.TextColourHover, b.TextColourPressed, b.TextColourDisabled,
      b.BackColourNormal, b.BackColourHover, b.BackColourPressed, b.BackColourDisabled,
      b.BorderColourNormal, b.BorderColourHover, b.BorderColourPressed, b.BorderColourDisabled);
}

QImage WithTransparentColour(const QImage& image, int32_t colorRef) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorFromColorRef(colorRef).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    return out;
}

void DrawImage(QPainter& p, const QRect& target, const QImage& image, int32_t transparent) {
    p.drawImage(target, transparent != 0 ? WithTransparentColour(image, transparent) : image);
}

void DrawLineText(QPainter& p, int x, int y, const QString& text) {
    // One line: a lone line feed is drawn within the line, as one text.
    p.drawText(QRect(x, y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               text);
}

void DrawCheckMark(QPainter& p, ButtonFields& f, int x, int y, int size, bool filled, bool hover,
                   int32_t background) {
    const int g = int(2 * DpiScale());
    const QColor outline = ColorFromColorRef(hover ? 0x6666FF : 0xAD9EB1);
    const QColor mark = ColorFromColorRef(0x6666FF);
    if (f.RoundMark) {
        // Drawn in place, anti-aliased; nothing else of the button is touched.
        f.GpReady = 1;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(outline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(x, y, size, size));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + 1, y + 1, size - 2, size - 2));
        if (filled) {
            const int d = g + ScaleByDpi(1);
            p.setBrush(mark);
            p.drawEllipse(QRectF(x + d, y + d, size - 2 * d, size - 2 * d));
        }
        p.restore();
        return;
    }
    drawkit::Rectangle(p, x, y, x + size, y + size, outline, Qt::white);
    if (filled)
        drawkit::Rectangle(p, x + g, y + g, x + size - g, y + size - g,
                           ColorFromColorRef(background), mark);
}
} // namespace

void ButtonFields::SaveToStream(CObjectStream& s) const {
    ForEachStreamField([&](const auto&... v) { s.WriteAll(v...); }, *this);
    s.WriteAll(ImagePngBytes(IconNormal), ImagePngBytes(IconHover), ImagePngBytes(IconPressed),
               ImagePngBytes(IconDisabled));
    ForEachColourField([&](const auto&... v) { s.WriteAll(v...); }, *this);
}

void ButtonFields::LoadFromStream(CObjectStream& s) {
    ForEachStreamField([&](auto&... v) { s.ReadAll(v...); }, *this);
    QByteArray icons[4];
    s.ReadAll(icons[0], icons[1], icons[2], icons[3]);
    IconNormal = ImageFromBytes(icons[0]);
    IconHover = ImageFromBytes(icons[1]);
    IconPressed = ImageFromBytes(icons[2]);
    IconDisabled = ImageFromBytes(icons[3]);
    ForEachColourField([&](auto&... v) { s.ReadAll(v...); }, *this);
}

int32_t ResolveStateColour(const int32_t (&colours)[4], int state, int32_t defaultColour,
                           int32_t parentColour, bool* wasDefault) {
    int32_t c = colours[std::clamp(state, 0, 3)];
    if (c == kColourUnset) c = colours[0];
    if (wasDefault) *wasDefault = c == kColourUnset;
    if (c == kColourUnset) return defaultColour;
    if (c == kColourParent) c = parentColour;
    if (c == kColourButtonFace) c = int32_t(SystemButtonFaceColour());
    return c;
}

QImage DeriveHoverIcon(const QImage& normal, int brightness, int effect) {
    if (normal.isNull()) return {};
    if (brightness == 0 && (effect < 1 || effect > 5)) return {};
    // Through the in-memory bitmap at 32 bits, so the icon's transparent area stays
    // transparent (a 24-bit BMP would turn it black).
    CFBitMap source;
    if (!source.LoadFromImage(normal)) return {};
    CFBitMap derived;
    bool ok = false;
    if (brightness != 0)
        ok = CFBitMap::AdjustBrightness(source, brightness, derived);
    else if (effect <= 3)
        ok = CFBitMap::Rotate(source, 90 * effect, derived);
    else if (effect == 4)
        ok = CFBitMap::MedianFilter3x3(source, derived);
    else
        ok = CFBitMap::MeanFilter3x3(source, derived);
    if (!ok) return {};
    const QImage image = derived.ToImage();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PaintButton(ButtonFields& f, QImage& canvas) {
    const int W = canvas.width(), H = canvas.height();
    if (W <= 0 || H <= 0) return;
    int P = f.State;
    if (f.ToggleMode && f.Checked && (P == kStateNormal || P == kStateHover)) P = kStatePressed;

    const int32_t backs[4] = {f.BackColourNormal, f.BackColourHover, f.BackColourPressed,
                              f.BackColourDisabled};
    const int32_t texts[4] = {f.TextColourNormal, f.TextColourHover, f.TextColourPressed,
                              f.TextColourDisabled};
    const int32_t borders[4] = {f.BorderColourNormal, f.BorderColourHover, f.BorderColourPressed,
                                f.BorderColourDisabled};
    const int32_t back = ResolveStateColour(backs, P, 0xECECEC, f.ParentColour);
    const int32_t text = ResolveStateColour(texts, P, 0, f.ParentColour);

    canvas.fill(ColorFromColorRef(back));
    QPainter p(&canvas);

    const bool markMode = f.ToggleMode && f.MarkKind != 0;
    QImage chosen;
    if (!markMode) {
        switch (P) {
        case kStatePressed:
            chosen = f.IconPressed;
            break;
        case kStateDisabled:
            chosen = f.IconDisabled;
            break;
        case kStateHover:
            if (f.IconHover.isNull() && !f.IconNormal.isNull())
                f.IconHover = DeriveHoverIcon(f.IconNormal, f.HoverBrightness, f.HoverEffect);
            chosen = f.IconHover;
            break;
        default:
            chosen = f.IconNormal;
            break;
        }
        if (chosen.isNull()) chosen = f.IconNormal;
    }
    const int iconWidth =
        markMode || chosen.isNull() ? 0 : (f.IconDrawWidth != 0 ? f.IconDrawWidth : chosen.width());

    if (!markMode && f.PictureFill) {
        if (!chosen.isNull()) DrawImage(p, QRect(0, 0, W, H), chosen, f.IconTransparentColour);
        return;
    }

    const int32_t border = ResolveStateColour(borders, P, text, f.ParentColour);
    drawkit::Rectangle(p, 0, 0, W, H, ColorFromColorRef(border), QColor());

    QString font = f.FontText.isEmpty() ? DefaultFontText() : f.FontText;
    const TextMeasureSource measure = TextMeasureSource::ForDescription(font);
    int TW = 0, TH = 0;
    QStringList lines;
    QList<int> lineWidths, lineHeights;
    if (f.MultiLine) {
        // An empty caption still measures as one (empty) line.
        lines = QStringList{QString()};
        TW = MeasureTextBlock(measure, font, lines, lineWidths, lineHeights, TH, ScaleByDpi(1),
                              f.Caption);
    } else {
        TW = TextWidthCached(measure, f.Caption, font);
        TH = TextHeightCached(measure, f.Caption, font);
    }

    int S = iconWidth;
    if (f.ToggleMode && f.MarkKind == 1)
        S = H - ScaleByDpi(f.IconGap);
    else if (f.ToggleMode && f.MarkKind == 2)
        S = TH != 0 ? TH : f.TextHeight;
    int X = 0;
    if (S != 0) {
        if (f.CentreContent) {
            const int G = TW == 0 ? 0 : ScaleByDpi(f.IconGap);
            X = std::max((W - G - TW - S) / 2, ScaleByDpi(f.Padding));
        } else {
            X = ScaleByDpi(f.Padding);
        }
        if (markMode) {
            DrawCheckMark(p, f, X, (H - S) / 2, S, f.Checked != 0, f.State == kStateHover, back);
        } else if (!chosen.isNull()) {
            const int ih = f.IconDrawHeight != 0 ? f.IconDrawHeight : chosen.height();
            DrawImage(p, QRect(X, (H - ih) / 2, iconWidth, ih), chosen, f.IconTransparentColour);
        }
    }

    if (TW != 0) {
        int x = ScaleByDpi(f.Padding);
        if (S != 0)
            x = X + S + ScaleByDpi(f.IconGap);
        else if (f.CentreContent)
            x = std::max((W - TW) / 2, ScaleByDpi(f.Padding));
        int y = (H - TH) / 2;
        p.setFont(FontFromDescription(font));
        p.setPen(ColorFromColorRef(text));
        if (!f.MultiLine) {
            DrawLineText(p, x, y, f.Caption);
        } else {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const int dx = f.CentreLines ? (TW - lineWidths[i]) / 2 : 0;
                DrawLineText(p, x + dx, y, lines[i]);
                y += lineHeights[i] + int(DpiScale());
            }
        }
    }
}
