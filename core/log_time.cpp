/*
 * Converts between OLE dates (fractional days since 1899-12-30) and calendar parts, and formats
 * those parts with a fixed template. OleDateToParts splits the day from its fraction, rounds the
 * fraction to seconds and maps the day through a days-since-1970 civil conversion. PartsToOleDate
 * clamps month and day and runs the same path in reverse. The log-time class clamps the value,
 * stores the parts and substitutes them into LogTimeTemplate; the stopwatch only records a tick
 * count.
 */
#include "core/log_time.h"

#include <cmath>

#include "framework/base/clock.h"

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so January and February belong to the previous year and a leap day
    // falls at the end of it.
    y -= m <= 2;
    // Floor division, so negative years land in the right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: March 1 gives 0, and January 1 gives (153*10+2)/5 =
    // 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years. Tracing 1970-01-01 gives era 4 and doe 135080,
    // which sum to 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Inverts the year-of-era count by removing the leap days that have passed in the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

constexpr int64_t kOleEpochDays = -25569; // 1899-12-30 counted from 1970-01-01

bool IsLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int64_t y, int64_t m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
} // namespace

const QString LogTimeTemplate = QStringLiteral("[年]/[月]/[日] [时]:[分]:[秒]");

bool OleDateToParts(double date, OleDateParts& parts) {
    // The upper bound admits the whole last day, up to but excluding the next midnight.
    if (!std::isfinite(date) || date < kOleDateMin || date >= kOleDateMax + 1.0) return false;
    // A negative date truncates toward zero and its fraction is measured forward from midnight:
    // -1.25 gives day -1 at 06:00.
    int64_t day = int64_t(std::trunc(date));
    // Rounded, not truncated: a stamp converted through a fraction of a day would
    // otherwise often come out one second early.
    int64_t secs = std::llround(std::fabs(date - double(day)) * 86400.0);
    // A fraction such as 86399.6 seconds rounds to 86400 and rolls into the next calendar day.
    if (secs >= 86400) {
        day += 1;
        secs -= 86400;
    }
    int64_t y, m, d;
    CivilFromDays(day + kOleEpochDays, y, m, d);
    if (y > 9999) { // the very end of the range rounded into the next year
        y = 9999, m = 12, d = 31, secs = 86399;
    }
    parts.Year = int32_t(y);
    parts.Month = int32_t(m);
    parts.Day = int32_t(d);
    parts.Hour = int32_t(secs / 3600);
    parts.Minute = int32_t(secs / 60 % 60);
    parts.Second = int32_t(secs % 60);
    return true;
}

double PartsToOleDate(const OleDateParts& p) {
    // Out-of-range parts are clamped rather than rejected: 2023-02-30 becomes 2023-02-28.
    int64_t m = p.Month < 1 ? 1 : (p.Month > 12 ? 12 : p.Month);
    int64_t dim = DaysInMonth(p.Year, m);
    int64_t d = p.Day < 1 ? 1 : (p.Day > dim ? dim : p.Day);
    double day = double(DaysFromCivil(p.Year, m, d) - kOleEpochDays);
    double time = (double(p.Hour) * 3600.0 + double(p.Minute) * 60.0 + double(p.Second)) / 86400.0;
    // Before the epoch the time of day still counts forward from midnight, away from 0.
    return day < 0 ? day - time : day + time;
}

QString TwoDigits(int32_t value) {
    // A negative value shows an unset part (-1), so an empty object prints "x" in every slot.
    if (value < 0) return QStringLiteral("x");
    if (value > 9) return QString::number(value);
    return QLatin1Char('0') + QString::number(value);
}

void rg_VelmarRiJiShiJianLei::SetDate(double oleDate) {
    // NaN passes both comparisons unchanged, so OleDateToParts rejects it and every part is reset
    // to -1.
    if (oleDate > kOleDateMax) oleDate = kOleDateMax;
    if (oleDate < kOleDateMin) oleDate = kOleDateMin;
    OleDateParts p;
    if (!OleDateToParts(oleDate, p)) {
        f = Fields();
        return;
    }
    f = Fields{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second};
}

QString rg_VelmarRiJiShiJianLei::Format() const {
    QString text = LogTimeTemplate;
    // The year has more than two digits, so it prints in full; year 5 would print as "05".
    text.replace(QStringLiteral("[年]"), TwoDigits(f.Year));
    text.replace(QStringLiteral("[月]"), TwoDigits(f.Month));
    text.replace(QStringLiteral("[日]"), TwoDigits(f.Day));
    text.replace(QStringLiteral("[时]"), TwoDigits(f.Hour));
    text.replace(QStringLiteral("[分]"), TwoDigits(f.Minute));
    text.replace(QStringLiteral("[秒]"), TwoDigits(f.Second));
    return text;
}

rg_VelmarShiJianCeLiangLei::rg_VelmarShiJianCeLiangLei() : StartTick(GetTickCount64()) {}

void rg_VelmarShiJianCeLiangLei::Restart() {
    StartTick = GetTickCount64();
}
