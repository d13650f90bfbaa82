#include "core/text_helpers.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "core/log_time.h"
#include "framework/base/platform_services.h"
#include "framework/base/text.h"

const QString kProgramVersion = QStringLiteral("2.11.0.0");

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

bool IsAllBlank(QChar c) {
    return c.unicode() <= 32 || c.unicode() == 0xA0 || c.unicode() == 0x3000;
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
    QStringList pieces;
    for (const QString& piece : SplitText(stamp, QStringLiteral(" "))) {
        QString t = FrameworkTrim(piece);
        if (!t.isEmpty()) pieces << t;
    }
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

QString& TrimAllBlanks(QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsAllBlank(text[b]))
        ++b;
    while (e > b && IsAllBlank(text[e - 1]))
        --e;
    if (b != 0 || e != text.size()) text = text.mid(b, e - b);
    return text;
}

QString TrimAllBlanks(QString&& text) {
    QString t = std::move(text);
    TrimAllBlanks(t);
    return t;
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
    for (; i < t.size() && IsDigit(t[i]); ++i)
        value = std::min(kCap, value * 10 + (t[i].unicode() - u'0'));
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool TextToBool(const QString& text) {
    const QString t = AsciiLower(FrameworkTrim(text));
    return t == QStringLiteral("真") || t == QLatin1String("true") || t == QLatin1String("1");
}

int FirstCharOrSpace(const QString& text) {
    return text.isEmpty() ? 32 : text[0].unicode();
}

void StripTwoCharPrefix(QString& text, const QString& prefix) {
    if (!prefix.isEmpty() && text.left(2) != prefix) return;
    text.remove(0, 2);
}

int FindArrowMark(const QString& text) {
    return int(text.indexOf(QLatin1String("->")));
}

QByteArray SubBytes(const QByteArray& bytes, qsizetype start, qsizetype count) {
    if (start < 0 || start >= bytes.size() || count < 0) return QByteArray();
    return bytes.mid(start, count);
}

QString GetWindowTextAll(void* window) {
    return window ? Platform().WindowTitle(window) : QString();
}

void SetTitleVersion(void* window) {
    if (!window) return;
    QString title = Platform().WindowTitle(window);
    const QString mark = QStringLiteral("[版本名称]");
    if (!title.contains(mark)) return;
    title.replace(mark, kProgramVersion);
    Platform().SetWindowTitle(window, title);
}

QString RemoveTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

QString EnsureTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString EnsureTrailingSlash(const QString& address) {
    return EnsureTrailingBackslash(address); // one separator for paths and addresses here
}

QString PathFolder(const QString& path, int) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.left(at);
}

QString PathFileName(const QString& path, int) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? path : path.mid(at + 1);
}

QString PathFileStem(const QString& path) {
    const QString name = PathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString UrlSiteRoot(const QString& address, int withScheme) {
    const qsizetype slashes = address.indexOf(QLatin1String("//"));
    const qsizetype from = slashes < 0 ? 0 : slashes + 2;
    const qsizetype end = address.indexOf(QLatin1Char('/'), from);
    QString host = address.mid(from, (end < 0 ? address.size() : end) - from);
    if (withScheme) {
        const qsizetype scheme = address.indexOf(QLatin1String("://"));
        if (scheme >= 0) host = address.left(scheme + 3) + host;
    }
    return host;
}

QString ResolveUrl(const QString& base, const QString& relative) {
    QString rel = FrameworkTrim(relative);
    const qsizetype hash = rel.indexOf(QLatin1Char('#'));
    if (hash >= 0) rel.truncate(hash);
    if (rel.startsWith(QLatin1String("//"))) return QStringLiteral("https:") + rel;
    if (rel.contains(QLatin1String("://"))) return rel;
    if (rel.startsWith(QLatin1Char('/'))) return UrlSiteRoot(base, 1) + rel;
    if (rel.startsWith(QLatin1String("./"))) {
        rel.remove(QStringLiteral("./"));
        return PathFolder(base, 1) + QLatin1Char('/') + rel;
    }
    if (rel.startsWith(QLatin1String("../"))) {
        rel.remove(QStringLiteral("../"));
        const QString up = PathFolder(PathFolder(base, 1), 1);
        if (up.contains(QLatin1String("://"))) return up + QLatin1Char('/') + rel;
        return EnsureTrailingSlash(UrlSiteRoot(base, 1)) + rel;
    }
    return PathFolder(base, 1) + QLatin1Char('/') + rel;
}
