/*
 * Turns ButtonFields into a picture in two steps. LayoutButton resolves the state to paint, its
 * colours, the icon, and where the icon or check-mark box and the caption lines go, collecting
 * them in a ButtonLayout. DrawButton then paints that layout onto an image, and PaintButton joins
 * the two, writing back into the fields what it keeps. The fields are saved and loaded in a fixed
 * order: the listed scalar fields, then the four state icons as PNG bytes, then the twelve state
 * colours. Each state colour falls back from the state's own to the normal one to a default, and
 * markers stand for the parent's colour and the system button face colour.
 */
#include "widgets/button_painter.h"

#include <QPainter>
#include <algorithm>
#include <array>

#include "framework/gui/bitmap.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/control_shell.h"
#include "widgets/draw_kit.h"
#include "widgets/fonts.h"
#include "widgets/text_measure.h"
#include "widgets/window_geometry.h"

namespace {
QImage ImageFromBytes(const QByteArray& bytes) {
    // Empty bytes give a null image; any other bytes are decoded as PNG only.
    if (bytes.isEmpty()) return {};
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

template <class F> void ForEachStreamField(F&& f, auto& b) {
    // Save and Load both walk this list, so the stream holds these fields in exactly this order;
    // reordering, adding or removing one changes the format for both.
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
    // Converted to non-premultiplied ARGB32 so that writing 0 makes a pixel fully transparent.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Only red, green and blue are compared: any pixel matching the key becomes transparent
    // whatever its alpha.
    const QRgb key = ColorFromColorRef(colorRef).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    return out;
}

void DrawImage(QPainter& p, const QRect& target, const QImage& image, int32_t transparent) {
    // A transparent colour of 0 means none, so pure black can never be keyed out.
    p.drawImage(target, transparent != 0 ? WithTransparentColour(image, transparent) : image);
}

void DrawLineText(QPainter& p, int x, int y, const QString& text) {
    // One line: a lone line feed is drawn within the line, as one text.
    p.drawText(QRect(x, y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               text);
}

// The toggle's box of side size at (x, y): round and anti-aliased, or a square with GDI's
// edges; a checked box holds the mark.
void DrawCheckMark(QPainter& p, bool round, int x, int y, int size, bool filled, bool hover,
                   int32_t background) {
    // The inset of the square mark, truncated to whole pixels.
    const int g = int(2 * DpiScale());
    const QColor outline = ColorFromColorRef(hover ? 0x6666FF : 0xAD9EB1);
    const QColor mark = ColorFromColorRef(0x6666FF);
    if (round) {
        // Drawn in place, anti-aliased; nothing else of the button is touched.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(outline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(x, y, size, size));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x + 1, y + 1, size - 2, size - 2));
        if (filled) {
            // For example, at scale 1 where ScaleByDpi(1) is 1, a box of size 16 gives g = 2 and d
            // = 3, so the dot is a 10 by 10 circle at (x + 3, y + 3).
            const int d = g + ScaleByDpi(1);
            p.setBrush(mark);
            p.drawEllipse(QRectF(x + d, y + d, size - 2 * d, size - 2 * d));
        }
        p.restore();
        return;
    }
    // Square form: a white box drawn in the outline colour, then, when checked, an inner box inset
    // by g, filled with the mark colour and edged in the button's background colour.
    drawkit::Rectangle(p, x, y, x + size, y + size, outline, Qt::white);
    if (filled)
        drawkit::Rectangle(p, x + g, y + g, x + size - g, y + size - g,
                           ColorFromColorRef(background), mark);
}
} // namespace

void ButtonFields::SaveToStream(CObjectStream& s) const {
    // Writes the scalar fields, then the icons in the order normal, hover, pressed, disabled, then
    // the colours; LoadFromStream reads them back in the same order.
    ForEachStreamField([&](const auto&... v) { s.WriteAll(v...); }, *this);
    s.WriteAll(ImagePngBytes(IconNormal), ImagePngBytes(IconHover), ImagePngBytes(IconPressed),
               ImagePngBytes(IconDisabled));
    ForEachColourField([&](const auto&... v) { s.WriteAll(v...); }, *this);
}

void ButtonFields::LoadFromStream(CObjectStream& s) {
    ForEachStreamField([&](auto&... v) { s.ReadAll(v...); }, *this);
    QByteArray icons[4];
    s.ReadAll(icons[0], icons[1], icons[2], icons[3]);
    // An icon saved as empty bytes loads as a null image.
    IconNormal = ImageFromBytes(icons[0]);
    IconHover = ImageFromBytes(icons[1]);
    IconPressed = ImageFromBytes(icons[2]);
    IconDisabled = ImageFromBytes(icons[3]);
    ForEachColourField([&](auto&... v) { s.ReadAll(v...); }, *this);
}

int32_t ResolveStateColour(const int32_t (&colours)[4], int state, int32_t defaultColour,
                           int32_t parentColour, bool* wasDefault) {
    // Out-of-range states are clamped: -1 reads the normal colour, and 7 reads the disabled one.
    int32_t c = colours[std::clamp(state, 0, 3)];
    // An unset state colour falls back to the normal one; only when that is unset too does the
    // default apply and wasDefault become true.
    if (c == kColourUnset) c = colours[0];
    if (wasDefault) *wasDefault = c == kColourUnset;
    if (c == kColourUnset) return defaultColour;
    // The parent marker is resolved before the button-face check, so a parent colour that is
    // itself the button-face marker ends as the system colour.
    if (c == kColourParent) c = parentColour;
    if (c == kColourButtonFace) c = int32_t(SystemButtonFaceColour());
    return c;
}

QImage DeriveHoverIcon(const QImage& normal, int brightness, int effect) {
    if (normal.isNull()) return {};
    // There is nothing to derive without a brightness change or an effect from 1 to 5. A
    // brightness change takes precedence over any effect.
    if (brightness == 0 && (effect < 1 || effect > 5)) return {};
    // Through the in-memory bitmap at 32 bits, so the icon's transparent area stays
    // transparent (a 24-bit BMP would turn it black).
    CFBitMap source;
    if (!source.LoadFromImage(normal)) return {};
    CFBitMap derived;
    bool ok = false;
    // Effects 1 to 3 rotate by 90, 180 and 270 degrees; 4 is a 3 by 3 median filter and 5 a 3 by 3
    // mean filter.
    if (brightness != 0)
        ok = CFBitMap::AdjustBrightness(source, brightness, derived);
    else if (effect <= 3)
        ok = CFBitMap::Rotate(source, 90 * effect, derived);
    else if (effect == 4)
        ok = CFBitMap::MedianFilter3x3(source, derived);
    else
        ok = CFBitMap::MeanFilter3x3(source, derived);
    // Any failing step gives a null image, and the caller then falls back to the hover or normal
    // image.
    if (!ok) return {};
    const QImage image = derived.ToImage();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ButtonLayout LayoutButton(const ButtonFields& f, const QSize& client) {
    ButtonLayout l;
    l.client = client;
    const int clientWidth = client.width(), clientHeight = client.height();
    l.paintState = f.State;
    // A checked toggle paints as pressed while normal or hovered; a disabled one stays disabled.
    if (f.ToggleMode && f.Checked && (l.paintState == kStateNormal || l.paintState == kStateHover))
        l.paintState = kStatePressed;

    const int32_t backs[4] = {f.BackColourNormal, f.BackColourHover, f.BackColourPressed,
                              f.BackColourDisabled};
    const int32_t texts[4] = {f.TextColourNormal, f.TextColourHover, f.TextColourPressed,
                              f.TextColourDisabled};
    const int32_t borders[4] = {f.BorderColourNormal, f.BorderColourHover, f.BorderColourPressed,
                                f.BorderColourDisabled};
    // The defaults are a light grey background and black text; the border defaults to the resolved
    // caption colour.
    l.backColour = ResolveStateColour(backs, l.paintState, 0xECECEC, f.ParentColour);
    l.captionColour = ResolveStateColour(texts, l.paintState, 0, f.ParentColour);
    l.borderColour = ResolveStateColour(borders, l.paintState, l.captionColour, f.ParentColour);

    // A toggle with a mark kind draws a check-mark box in place of a state image.
    const bool markMode = f.ToggleMode && f.MarkKind != 0;
    // In mark mode l.icon stays null, so no state image is chosen or drawn.
    if (!markMode) {
        switch (l.paintState) {
        case kStatePressed:
            l.icon = f.IconPressed;
            break;
        case kStateDisabled:
            l.icon = f.IconDisabled;
            break;
        case kStateHover:
            // A hover icon is derived only when no hover image exists. Once PaintButton stores it
            // in IconHover, this branch is skipped, so later changes to the normal icon or hover
            // settings do not re-derive it.
            if (f.IconHover.isNull() && !f.IconNormal.isNull())
                l.derivedHoverIcon =
                    DeriveHoverIcon(f.IconNormal, f.HoverBrightness, f.HoverEffect);
            l.icon = l.derivedHoverIcon.isNull() ? f.IconHover : l.derivedHoverIcon;
            break;
        default:
            l.icon = f.IconNormal;
            break;
        }
        // A state without its own image falls back to the normal one.
        if (l.icon.isNull()) l.icon = f.IconNormal;
    }
    l.iconTransparentColour = f.IconTransparentColour;

    // Picture fill stretches the icon over the whole client and skips the caption, the border and
    // all other positions.
    if (!markMode && f.PictureFill) {
        l.pictureFill = true;
        l.iconRect = QRect(QPoint(0, 0), client);
        return l;
    }

    // An explicit draw size overrides the image's own size, each axis on its own.
    const int iconWidth =
        l.icon.isNull() ? 0 : (f.IconDrawWidth != 0 ? f.IconDrawWidth : l.icon.width());
    const int iconHeight =
        l.icon.isNull() ? 0 : (f.IconDrawHeight != 0 ? f.IconDrawHeight : l.icon.height());

    l.captionFont = f.FontText.isEmpty() ? DefaultFontText() : f.FontText;
    const TextMeasureSource measure = TextMeasureSource::ForDescription(l.captionFont);
    QStringList lines;
    QList<int> lineWidths, lineHeights;
    if (f.MultiLine) {
        // An empty caption still measures as one (empty) line.
        lines = QStringList{QString()};
        l.captionWidth = MeasureTextBlock(measure, l.captionFont, lines, lineWidths, lineHeights,
                                          l.captionHeight, ScaleByDpi(1), f.Caption);
    } else {
        l.captionWidth = TextWidthCached(measure, f.Caption, l.captionFont);
        l.captionHeight = TextHeightCached(measure, f.Caption, l.captionFont);
    }

    // The icon, or the check-mark box, and the caption form one group: the icon or box
    // first, the icon gap, then the caption.
    int iconOrBoxSize = iconWidth;
    // Mark kind 1 makes the box side the client height less the gap. Kind 2 uses the caption
    // height, or the font's line height when the caption measures 0 high. Any other kind keeps the
    // icon width, which is 0 in mark mode, so no box is placed.
    if (f.ToggleMode && f.MarkKind == 1)
        iconOrBoxSize = clientHeight - ScaleByDpi(f.IconGap);
    else if (f.ToggleMode && f.MarkKind == 2)
        iconOrBoxSize = l.captionHeight != 0 ? l.captionHeight : f.TextHeight;
    int groupLeft = 0;
    if (iconOrBoxSize != 0) {
        if (f.CentreContent) {
            // The gap counts only when there is a caption, so a lone icon centres exactly. For
            // example, client 200, gap 4, caption 60 and icon 16 give (200 - 4 - 60 - 16) / 2 =
            // 60, never less than the padding.
            const int captionGap = l.captionWidth == 0 ? 0 : ScaleByDpi(f.IconGap);
            groupLeft = std::max((clientWidth - captionGap - l.captionWidth - iconOrBoxSize) / 2,
                                 ScaleByDpi(f.Padding));
        } else {
            groupLeft = ScaleByDpi(f.Padding);
        }
        if (markMode) {
            l.hasMark = true;
            l.markBox =
                QRect(groupLeft, (clientHeight - iconOrBoxSize) / 2, iconOrBoxSize, iconOrBoxSize);
            l.markRound = f.RoundMark != 0;
            l.markChecked = f.Checked != 0;
            // The box's hover outline follows the real state, not paintState, so a checked toggle
            // still shows hover.
            l.markHovered = f.State == kStateHover;
        } else if (!l.icon.isNull()) {
            l.iconRect = QRect(groupLeft, (clientHeight - iconHeight) / 2, iconWidth, iconHeight);
        }
    }

    if (l.captionWidth != 0) {
        int x = ScaleByDpi(f.Padding);
        if (iconOrBoxSize != 0)
            x = groupLeft + iconOrBoxSize + ScaleByDpi(f.IconGap);
        else if (f.CentreContent)
            x = std::max((clientWidth - l.captionWidth) / 2, ScaleByDpi(f.Padding));
        // The whole caption block is centred vertically, and multi-line captions then stack their
        // lines downward from its top.
        int y = (clientHeight - l.captionHeight) / 2;
        if (!f.MultiLine) {
            l.captionLines.append({f.Caption, QPoint(x, y)});
        } else {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const int dx = f.CentreLines ? (l.captionWidth - lineWidths[i]) / 2 : 0;
                l.captionLines.append({lines[i], QPoint(x + dx, y)});
                y += lineHeights[i] + int(DpiScale());
            }
        }
    }
    return l;
}

void DrawButton(const ButtonLayout& l, QImage& canvas) {
    // The background is filled first, so with picture fill it shows through the image's
    // transparent parts.
    canvas.fill(ColorFromColorRef(l.backColour));
    QPainter p(&canvas);
    if (l.pictureFill) {
        if (!l.icon.isNull()) DrawImage(p, l.iconRect, l.icon, l.iconTransparentColour);
        return;
    }
    drawkit::Rectangle(p, 0, 0, l.client.width(), l.client.height(),
                       ColorFromColorRef(l.borderColour), QColor());
    if (l.hasMark)
        DrawCheckMark(p, l.markRound, l.markBox.x(), l.markBox.y(), l.markBox.width(),
                      l.markChecked, l.markHovered, l.backColour);
    else if (!l.icon.isNull())
        DrawImage(p, l.iconRect, l.icon, l.iconTransparentColour);
    // Without caption lines (a zero-width caption or picture fill) there is nothing more to draw.
    if (l.captionLines.isEmpty()) return;
    p.setFont(FontFromDescription(l.captionFont));
    p.setPen(ColorFromColorRef(l.captionColour));
    for (const ButtonLayout::CaptionLine& line : l.captionLines)
        DrawLineText(p, line.topLeft.x(), line.topLeft.y(), line.text);
}

void PaintButton(ButtonFields& f, QImage& canvas) {
    // An empty canvas is left untouched, and nothing in f changes.
    if (canvas.width() <= 0 || canvas.height() <= 0) return;
    const ButtonLayout layout = LayoutButton(f, canvas.size());
    // The hover icon is derived once and kept; the round box's drawing tools are made once.
    if (!layout.derivedHoverIcon.isNull()) f.IconHover = layout.derivedHoverIcon;
    if (layout.hasMark && layout.markRound) f.GpReady = 1;
    DrawButton(layout, canvas);
}
