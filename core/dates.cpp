#include "core/dates.h"

#include <QStringList>
#include <cstdint>

#include "core/log_time.h"
#include "core/text_values.h"
#include "framework/base/text.h"

namespace {
bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads 1..maxDigits decimal digits at pos.
bool ReadNumber(const QString& t, qsizetype& pos, int maxDigits, int& value) {
    value = 0;
    int n = 0;
    while (pos < t.size() && n < maxDigits && IsDigit(t[pos])) {
        value = value * 10 + (t[pos].unicode() - u'0');
        ++pos, ++n;
    }
    return n > 0;
}

bool ReadSeparator(const QString& t, qsizetype& pos) {
    if (pos >= t.size()) return false;
    const char16_t c = t[pos].unicode();
    if (c == u'-' || c == u'.' || c == u'/' || c == u':') {
        ++pos;
        return true;
    }
    return false;
}

// Reads "year/month/day hour:minute:second" (year up to four digits, the rest up to two;
// "-", ".", "/" or ":" between the parts, blanks between date and time); the text must
// end after the seconds.
bool ReadYearFirstDateTime(const QString& t, OleDateParts& p) {
    qsizetype pos = 0;
    if (!ReadNumber(t, pos, 4, p.Year) || !ReadSeparator(t, pos) ||
        !ReadNumber(t, pos, 2, p.Month) || !ReadSeparator(t, pos) || !ReadNumber(t, pos, 2, p.Day))
        return false;
    qsizetype before = pos;
    while (pos < t.size() && t[pos] == QLatin1Char(' '))
        ++pos;
    if (pos == before) return false;
    if (!ReadNumber(t, pos, 2, p.Hour) || !ReadSeparator(t, pos) ||
        !ReadNumber(t, pos, 2, p.Minute) || !ReadSeparator(t, pos) ||
        !ReadNumber(t, pos, 2, p.Second))
        return false;
    return pos == t.size() && p.Hour < 24 && p.Minute < 60 && p.Second < 60 && p.Year > 0;
}
} // namespace

QString MonthToNumber(const QString& name) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = AsciiLower(name);
    if (n == QLatin1String("sept")) return QStringLiteral("09");
    for (int i = 0; i < 12; ++i)
        if (n == QLatin1String(names[i])) return TwoDigits(i + 1);
    return QStringLiteral("00");
}

QString ParseEnglishDateTime(const QString& stamp) {
    QStringList pieces = SplitTextAtAnyChar(stamp, QStringLiteral(" "), true, true);
    if (pieces.size() < 6) return QString();
    if (pieces[5].size() == 4) pieces.insert(3, pieces[5]);

    QString zoneText = pieces[5];
    zoneText.remove(QStringLiteral("GMT"), Qt::CaseInsensitive);
    const int zone = ReadLeadingInt(zoneText.left(3));

    // An unknown month would otherwise be read as January: a made-up date is worse than
    // none.
    const QString month = MonthToNumber(pieces[1]);
    if (month == QLatin1String("00")) return QString();
    OleDateParts p;
    if (!ReadYearFirstDateTime(pieces[3] + QLatin1Char('/') + month + QLatin1Char('/') + pieces[2] +
                                   QLatin1Char(' ') + pieces[4],
                               p))
        return QString();

    // Shift in whole seconds so no rounding creeps in.
    OleDateParts dateOnly = p;
    dateOnly.Hour = dateOnly.Minute = dateOnly.Second = 0;
    const int64_t day = int64_t(PartsToOleDate(dateOnly)); // month and day clamped into range
    int64_t secs = day * 86400 + int64_t(p.Hour) * 3600 + p.Minute * 60 + p.Second;
    secs += int64_t(8 - zone) * 3600;
    // Before 1899-12-31 nothing is a real stamp; the log time stops at 9999-12-31 00:00.
    if (secs < 86400 || secs > int64_t(kOleDateMax) * 86400) return QString();
    const double shifted = double(secs / 86400) + double(secs % 86400) / 86400.0;
    rg_VelmarRiJiShiJianLei logTime;
    logTime.SetDate(shifted);
    return logTime.Format();
}
