#include "widgets/button_painter.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <array>

#include "widgets/control_shell.h"

using namespace shell_standin;

namespace {
QByteArray ImageBytes(const QImage& image) {
    QByteArray bytes;
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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

// GDI's Rectangle(l, t, r, b): the frame covers l..r-1 and t..b-1, the inside is filled.
void GdiRectangle(QPainter& p, int l, int t, int r, int b, const QColor& pen, const QColor& fill) {
    if (r - l < 1 || b - t < 1) return;
    p.fillRect(QRect(l, t, r - l, b - t), fill);
    p.setPen(QPen(pen, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

QImage WithTransparentColour(const QImage& image, int32_t colorRef) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorRefToQColor(colorRef).rgb() & 0xFFFFFF;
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
    const QColor outline = ColorRefToQColor(hover ? 0x6666FF : 0xAD9EB1);
    const QColor mark = ColorRefToQColor(0x6666FF);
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
    GdiRectangle(p, x, y, x + size, y + size, outline, Qt::white);
    if (filled)
        GdiRectangle(p, x + g, y + g, x + size - g, y + size - g, ColorRefToQColor(background),
                     mark);
}
} // namespace

void ButtonFields::SaveToStream(CObjectStream& s) const {
    ForEachStreamField([&](const auto&... v) { s.WriteAll(v...); }, *this);
    s.WriteAll(ImageBytes(IconNormal), ImageBytes(IconHover), ImageBytes(IconPressed),
               ImageBytes(IconDisabled));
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
    if (c == kColourButtonFace) c = SystemButtonFace();
    return c;
}

QImage DeriveHoverIcon(const QImage& normal, int brightness, int effect) {
    if (normal.isNull()) return {};
    QImage src = normal.convertToFormat(QImage::Format_ARGB32);
    if (brightness != 0) {
        const int b = std::clamp(brightness, -255, 255);
        for (int y = 0; y < src.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(src.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const QRgb c = row[x];
                row[x] = qRgba(std::clamp(qRed(c) + b, 0, 255), std::clamp(qGreen(c) + b, 0, 255),
                               std::clamp(qBlue(c) + b, 0, 255), qAlpha(c));
            }
        }
        return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (effect >= 1 && effect <= 3)
        return src.transformed(QTransform().rotate(90.0 * effect))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (effect != 4 && effect != 5) return {};
    // 3x3 filters over the inner pixels; the outer frame and the alpha channel are kept.
    QImage out = src;
    for (int y = 1; y + 1 < src.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 1; x + 1 < src.width(); ++x) {
            std::array<int, 9> ch[3];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y + dy));
                for (int dx = -1; dx <= 1; ++dx, ++n) {
                    ch[0][n] = qRed(row[x + dx]);
                    ch[1][n] = qGreen(row[x + dx]);
                    ch[2][n] = qBlue(row[x + dx]);
                }
            }
            int v[3];
            for (int k = 0; k < 3; ++k) {
                if (effect == 4) {
                    std::nth_element(ch[k].begin(), ch[k].begin() + 4, ch[k].end());
                    v[k] = ch[k][4];
                } else {
                    int sum = 0;
                    for (int e : ch[k])
                        sum += e;
                    v[k] = sum / 9;
                }
            }
            dst[x] = qRgba(v[0], v[1], v[2], qAlpha(dst[x]));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

    canvas.fill(ColorRefToQColor(back));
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
    p.setPen(QPen(ColorRefToQColor(border), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, W - 1, H - 1));

    const QString font = f.FontText.isEmpty() ? DefaultControlFont() : f.FontText;
    int TW = 0, TH = 0;
    QStringList lines;
    QList<int> lineWidths, lineHeights;
    if (f.MultiLine) {
        lines = f.Caption.split(QStringLiteral("\r\n"));
        TW = MeasureTextBlock(font, lines, lineWidths, lineHeights, TH, ScaleByDpi(1));
    } else {
        TW = TextWidthCached(font, f.Caption);
        TH = TextHeightCached(font, f.Caption);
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
        p.setFont(FontFromText(font));
        p.setPen(ColorRefToQColor(text));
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
