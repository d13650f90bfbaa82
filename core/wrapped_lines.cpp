/*
 * Estimates wrapped height: every CRLF piece takes ceil((ANSI bytes + 1) / characters per row)
 * rows, at least one, times the line height; an empty text gives 0.
 */
#include "core/wrapped_lines.h"

#include <QStringList>
#include <cmath>

#include "core/charset.h"
#include "core/records.h"
#include "framework/base/text.h"

int32_t CountWrappedLines(const QString& text, int32_t widthPixels, rg_VelmarWeiZhiLei* metrics) {
    rg_VelmarWeiZhiLei fallback;
    rg_VelmarWeiZhiLei* r = metrics ? metrics : &fallback;
    // A record marked this way is itself given the 6 by 12 defaults.
    if (!metrics || (metrics->Flags & 1u)) {
        r->SetWidth(6);
        r->SetHeight(12);
    }
    QStringList pieces;
    if (!text.isEmpty()) {
        pieces = SplitText(text, QStringLiteral("\r\n"));
        if (text.endsWith(u"\r\n")) {
            pieces.removeLast();
            pieces << QStringLiteral("\r\n");
        }
    }
    // A width narrower than one character still holds one character a row.
    const int32_t perRow =
        qMax<int32_t>(1, r->f.Width > 0 ? widthPixels / r->f.Width : widthPixels);
    qint64 rows = 0;
    for (const QString& piece : pieces) {
        // With 6-pixel characters and width 60 a row holds 10: a 19-byte piece needs 20/10 = 2
        // rows, a 20-byte piece 3.
        const double bytes = double(AnsiByteCount(piece) + 1);
        rows += qMax<qint64>(1, qint64(std::ceil(bytes / perRow)));
    }
    return int32_t(rows * r->f.Height);
}
