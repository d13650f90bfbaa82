/*
 * These functions turn raw text into clean values. TrimAllBlanks cuts a wider blank set than the
 * framework trim, while TextToBool relies on the framework trim. ReadLeadingInt reads a leading
 * integer the way the C library does, saturating instead of overflowing, with a choice between two
 * blank sets.
 */
#include "core/text_values.h"

#include <algorithm>
#include <limits>

#include "framework/base/text.h"

namespace {
bool IsAllBlank(QChar c) {
    return c.unicode() <= 32 || c.unicode() == 0xA0 || c.unicode() == 0x3000;
}
} // namespace

QString& TrimAllBlanks(QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsAllBlank(text[b]))
        ++b;
    while (e > b && IsAllBlank(text[e - 1]))
        --e;
    // The text is copied only when something was actually trimmed.
    if (b != 0 || e != text.size()) text = text.mid(b, e - b);
    return text;
}

QString TrimAllBlanks(QString&& text) {
    QString t = std::move(text);
    TrimAllBlanks(t);
    return t;
}

bool TextToBool(const QString& text) {
    // AsciiLower leaves "真" unchanged, so " TRUE " and "真" read as true, while "yes" reads as
    // false.
    const QString t = AsciiLower(FrameworkTrim(text));
    return t == QStringLiteral("真") || t == QLatin1String("true") || t == QLatin1String("1");
}

int32_t ReadLeadingInt(QStringView t, LeadingBlanks blanks) {
    const auto blank = [blanks](QChar c) {
        if (blanks == LeadingBlanks::Framework) return IsFrameworkBlank(c);
        return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13);
    };
    qsizetype i = 0;
    while (i < t.size() && blank(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    // One past INT32_MAX is as far as the value needs to go: it saturates either way, and
    // the negative side reaches INT32_MIN.
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t value = 0;
    for (; i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9'; ++i)
        value = std::min(kCap, value * 10 + (t[i].unicode() - u'0'));
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}
