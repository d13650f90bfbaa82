/*
 * Converts between COLORREF integers, the 0-240 hue, saturation and lightness scale, and "#RRGGBB"
 * text. RgbToHsl and HslToRgb are inverses up to truncation. HslOffsetColour shifts a triple and
 * turns it back into a colour through HslToRgb. The hex pair writes and reads bytes low first, so
 * red comes first in the text.
 */
#include "core/colour_conversions.h"

#include <cmath>

QList<int> RgbToHsl(uint32_t c) {
    const double r = double(c & 0xFF) / 255.0;
    const double g = double((c >> 8) & 0xFF) / 255.0;
    const double b = double((c >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) * 0.5;
    double h = 0.0, s = 0.0;
    // A grey (channels within 1e-6 of each other) keeps hue and saturation 0. Hue is found in
    // sextants 0..6 and later scaled by 40, so pure red 0x0000FF gives (0, 240, 120).
    if (std::fabs(mx - mn) >= 1e-6) {
        const double d = mx - mn;
        s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
        const double dr = (mx - r) / d, dg = (mx - g) / d, db = (mx - b) / d;
        if (r == mx)
            h = db - dg;
        else if (g == mx)
            h = 2.0 + dr - db;
        else
            h = 4.0 + dg - dr;
        if (h < 0) h += 6.0;
    }
    return {int(h * 40.0), int(s * 240.0), int(l * 240.0)};
}

uint32_t HslToRgb(double hue, double saturation, double lightness) {
    const double h = hue / 240.0, s = saturation / 240.0, l = lightness / 240.0;
    // q and p are the highest and lowest channel levels: hue 0, saturation 240 and lightness 120
    // give q 1 and p 0, so case 0 yields 0x0000FF.
    const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    double red = l, green = l, blue = l;
    if (q > 0) {
        const double p = 2.0 * l - q;
        const double x = h * 6.0;
        const int i = int(x);
        const double f = x - i;
        const double v = ((q - p) / q) * q * f;
        // Across the sextant m1 rises from p to q and m2 falls from q to p, since v reduces to (q
        // - p) * f.
        const double m1 = p + v, m2 = q - v;
        switch (i) {
        case 0:
            red = q, green = m1, blue = p;
            break;
        case 1:
            red = m2, green = q, blue = p;
            break;
        case 2:
            red = p, green = q, blue = m1;
            break;
        case 3:
            red = p, green = m2, blue = q;
            break;
        case 4:
            red = m1, green = p, blue = q;
            break;
        case 5:
            red = q, green = p, blue = m2;
            break;
        default:
            break; // out-of-range hue: a grey
        }
    }
    const auto byte = [](double v) { return uint32_t(int64_t(v * 255.0)) & 0xFFu; };
    return byte(red) | byte(green) << 8 | byte(blue) << 16;
}

uint32_t HslOffsetColour(int hue, int saturation, int lightness) {
    // Each offset wraps within 0..240 (hue +60, saturation +40, lightness -90, or +150 below 90),
    // so (0, 240, 120) becomes (60, 40, 30).
    const int h2 = hue + 60 <= 240 ? hue + 60 : hue - 180;
    const int s2 = saturation + 40 <= 240 ? saturation + 40 : saturation - 200;
    const int l2 = lightness - 90 >= 0 ? lightness - 90 : lightness + 150;
    return HslToRgb(h2, s2, l2);
}

QString ColorToHexText(uint32_t c) {
    if (c == 0xFFFFFFFFu) return {};
    QString out = QStringLiteral("#");
    for (int i = 0; i < 3; ++i)
        out += QStringLiteral("%1").arg((c >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

uint32_t HexTextToColor(const QString& t) {
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    // Without a "#", the last six characters are read, or the whole text when it is shorter.
    const qsizetype n = hash < 0 ? 6 : t.size() - hash - 1;
    const QString tail = n >= t.size() ? t : t.right(n);
    const auto value = [](QChar ch) -> uint32_t {
        const char16_t u = ch.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        return 255;
    };
    uint32_t colour = 0;
    // Pairs fill bytes from the low end, up to four bytes, so "#FF8000" gives 0x0080FF.
    for (qsizetype i = 0, k = 0; i + 1 < tail.size() && k < 4; i += 2, ++k) {
        const uint32_t byte = ((value(tail[i]) * 16) | value(tail[i + 1])) & 0xFF;
        colour |= byte << (8 * k);
    }
    return colour;
}
