/*
 * Text helpers shared by the program: parsing a stamp of English date parts into log time,
 * trimming and number reading, path and address splitting and resolving, marker search and
 * replace, sorting and merging ranges, undoing escapes, counting wrapped rows, and a byte hash.
 * Marker search and replace both go through Finder, so a case-blind search compares lowered copies
 * while the pieces returned are cut from the caller's text at the same indices. ResolveUrl is
 * built from UrlSiteRoot and PathFolder, and JoinTextArray uses PathFileStem and TrimAllBlanks.
 * None of the functions keeps state between calls.
 */
#include "core/text_helpers.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "core/charset.h"
#include "core/log_time.h"
#include "core/records.h"
#include "framework/base/platform_services.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

// SetTitleVersion puts this text in place of the version mark in a window title.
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

// Control units and the space, the no-break space (U+00A0) and the ideographic space (U+3000).
bool IsAllBlank(QChar c) {
    return c.unicode() <= 32 || c.unicode() == 0xA0 || c.unicode() == 0x3000;
}

// An ASCII-case-blind or exact search, on copies folded one unit to one unit.
struct Finder {
    Finder(const QString& text, bool ignoreCase)
        : fold(ignoreCase), hay(ignoreCase ? AsciiLower(text) : text) {}
    QString Needle(const QString& n) const { return fold ? AsciiLower(n) : n; }
    bool fold;
    QString hay;
};

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
} // namespace

// "Sept" is accepted besides the twelve three-letter names, case-blind. Any other name gives "00",
// which ParseEnglishDateTime takes as unknown.
QString MonthToNumber(const QString& name) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = AsciiLower(name);
    if (n == QLatin1String("sept")) return QStringLiteral("09");
    for (int i = 0; i < 12; ++i)
        if (n == QLatin1String(names[i])) return TwoDigits(i + 1);
    return QStringLiteral("00");
}

// Reads weekday, month, day, year, time and zone, split on blanks, and gives that moment as a log
// time at UTC+8. Fewer than six pieces gives an empty text.
QString ParseEnglishDateTime(const QString& stamp) {
    QStringList pieces;
    for (const QString& piece : SplitText(stamp, QStringLiteral(" "))) {
        QString t = FrameworkTrim(piece);
        if (!t.isEmpty()) pieces << t;
    }
    if (pieces.size() < 6) return QString();
    // A four-unit sixth piece is copied in as the year. "Wed Jan 02 12:00:00 GMT 2024" becomes
    // "Wed Jan 02 2024 12:00:00 GMT 2024", so pieces[5] is then "GMT", which reads as zone 0.
    if (pieces[5].size() == 4) pieces.insert(3, pieces[5]);

    QString zoneText = pieces[5];
    zoneText.remove(QStringLiteral("GMT"), Qt::CaseInsensitive);
    // "GMT+0800" leaves "+0800", whose first three units "+08" read as 8.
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
    // Moves the stamp from its own zone to +8. A +0800 stamp is unchanged, and a GMT stamp gains
    // eight hours.
    secs += int64_t(8 - zone) * 3600;
    // Before 1899-12-31 nothing is a real stamp; the log time stops at 9999-12-31 00:00.
    if (secs < 86400 || secs > int64_t(kOleDateMax) * 86400) return QString();
    // Whole days, plus the remaining seconds as a fraction of a day, in the form SetDate takes.
    const double shifted = double(secs / 86400) + double(secs % 86400) / 86400.0;
    rg_VelmarRiJiShiJianLei logTime;
    logTime.SetDate(shifted);
    return logTime.Format();
}

// Trims in place and reassigns only when something was cut, so an untouched text is left as it is.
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

// Reads an optional sign and decimal digits after leading blanks and stops at the first non-digit.
// "  -12ab" gives -12, and a text with no digits gives 0.
int32_t ReadLeadingInt(QStringView t, LeadingBlanks blanks) {
    // Framework blanks when asked for, else the space and the units from 9 to 13.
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
    // "-99999999999" caps at 2147483648 and negates to INT32_MIN. The same digits unsigned clamp
    // to INT32_MAX.
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool TextToBool(const QString& text) {
    // Only "真", "true" (any ASCII case) or "1", after trimming, count as true.
    const QString t = AsciiLower(FrameworkTrim(text));
    return t == QStringLiteral("真") || t == QLatin1String("true") || t == QLatin1String("1");
}

int FirstCharOrSpace(const QString& text) {
    return text.isEmpty() ? 32 : text[0].unicode();
}

// An empty prefix always removes the first two units. Otherwise they are removed only when they
// equal the prefix.
void StripTwoCharPrefix(QString& text, const QString& prefix) {
    if (!prefix.isEmpty() && text.left(2) != prefix) return;
    text.remove(0, 2);
}

int FindArrowMark(const QString& text) {
    return int(text.indexOf(QLatin1String("->")));
}

// A start outside the bytes or a negative count gives nothing, and a count past the end is cut at
// the end by mid.
QByteArray SubBytes(const QByteArray& bytes, qsizetype start, qsizetype count) {
    if (start < 0 || start >= bytes.size() || count < 0) return QByteArray();
    return bytes.mid(start, count);
}

QString GetWindowTextAll(void* window) {
    return window ? Platform().WindowTitle(window) : QString();
}

// Replaces every version mark in the title and writes the title back only when a mark was there.
void SetTitleVersion(void* window) {
    if (!window) return;
    QString title = Platform().WindowTitle(window);
    const QString mark = QStringLiteral("[版本名称]");
    if (!title.contains(mark)) return;
    title.replace(mark, kProgramVersion);
    Platform().SetWindowTitle(window, title);
}

// Drops one trailing '/' only, so "a//" becomes "a/".
QString RemoveTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path.left(path.size() - 1) : path;
}

QString EnsureTrailingBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString EnsureTrailingSlash(const QString& address) {
    return EnsureTrailingBackslash(address); // one separator for paths and addresses here
}

// The second argument is unused. A path without '/' has no folder and gives an empty text.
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
        // Every "./" in the relative part is removed, not only the leading one.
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

// Returns the text between the first start marker at or after position and the next end marker,
// and sets position just past that end marker, or to -2 when none is found. With "x[ab]y", "[" and
// "]" from 0, it gives "ab" and sets position to 5.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                    int32_t& position, int32_t reverse, int32_t ignoreCase, QList<int>* hits) {
    const Finder f(text, ignoreCase != 0);
    const QString A = f.Needle(startMarker), B = f.Needle(endMarker);
    const qsizetype p = position;
    qsizetype a = -1, b = -1;
    if (!reverse) {
        // An empty start marker means the text's start, whatever the position.
        a = A.isEmpty() ? 0 : f.hay.indexOf(A, qMax<qsizetype>(p, 0));
        // An empty end marker means the text's end, so position becomes the text's length.
        if (a >= 0) b = B.isEmpty() ? text.size() : f.hay.indexOf(B, a + A.size());
    } else {
        // In reverse the end marker is searched from position, then the start marker backwards
        // from it. A start marker found before position does not count.
        b = B.isEmpty() ? text.size() : f.hay.indexOf(B, qMax<qsizetype>(p, 0));
        if (b >= 0) {
            if (A.isEmpty()) {
                a = 0;
            } else if (b > 0) {
                // The last occurrence lying wholly before b - 1: one character at least between.
                const qsizetype from = b - 1 - A.size();
                a = from < 0 ? -1 : f.hay.lastIndexOf(A, from);
            }
            if (a >= 0 && a < p) a = -1;
        }
    }
    if (a < 0 || b < 0 || b < a + A.size()) {
        position = -2;
        return QString();
    }
    // hits collects where each found start marker begins.
    if (hits) hits->append(int(a));
    position = int32_t(b + B.size());
    return text.mid(a + A.size(), b - a - A.size());
}

// Replaces up to count matches found from start on, or all of them when count is negative, and
// keeps the text before start. With case-blind matching, "aXbxc" with "x" replaced by "-" gives
// "a-b-c".
QString ReplaceText(const QString& text, const QString& what, const QString& replacement,
                    int32_t start, int32_t count, int32_t ignoreCase) {
    if (what.isEmpty() || count == 0) return text;
    const Finder f(text, ignoreCase != 0);
    const QString needle = f.Needle(what);
    QString out;
    qsizetype last = 0, done = 0;
    qsizetype at = f.hay.indexOf(needle, qMax<qsizetype>(start, 0));
    if (at < 0) return text;
    out.reserve(text.size());
    while (at >= 0 && (count < 0 || done < count)) {
        out += QStringView(text).mid(last, at - last);
        out += replacement;
        // what's length serves for the lowered needle as well, since folding keeps lengths.
        last = at + what.size();
        ++done;
        at = f.hay.indexOf(needle, last);
    }
    out += QStringView(text).mid(last);
    return out;
}

// separator is also an output. With a separator list, each item draws one at random and the last
// draw stays in separator.
QString JoinTextArray(const QStringList& items, QString& separator, int32_t separateAlways,
                      int32_t namesOnly, int32_t trim, const QStringList& separatorList,
                      const QString& prefix, const QString& suffix) {
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!separatorList.isEmpty())
            separator = separatorList[RandomNext() % separatorList.size()];
        QString item = namesOnly ? PathFileStem(items[i]) : items[i];
        if (trim) TrimAllBlanks(item);
        // separateAlways puts a separator between every pair of items. Otherwise a separator goes
        // only between two non-empty pieces, though prefix and suffix still wrap every item.
        if (separateAlways ? i > 0 : (!out.isEmpty() && !item.isEmpty())) out += separator;
        if (!prefix.isEmpty()) out += prefix;
        out += item;
        if (!suffix.isEmpty()) out += suffix;
    }
    return out;
}

// Sorts the ranges by start, carrying lengths and travelling (only when it has at least as many
// entries) along, drops duplicates of one start, then handles overlaps by mode. With mode -1
// overlaps are kept. All three lists are cut to the surviving count.
void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int32_t touch, int32_t mode,
                       QList<int>* travelling) {
    const qsizetype n = qMin(starts.size(), lengths.size());
    int* S = starts.data();
    int* L = lengths.data();
    int* K = travelling && travelling->size() >= n ? travelling->data() : nullptr;
    if (n >= 2) {
        for (qsizetype g = n / 2; g >= 1; g /= 2)
            for (qsizetype i = g; i < n; ++i)
                for (qsizetype j = i; j >= g && S[j] < S[j - g]; j -= g) {
                    std::swap(S[j], S[j - g]);
                    std::swap(L[j], L[j - g]);
                    if (K) std::swap(K[j], K[j - g]);
                }
    }
    // Removal only marks entries during a pass, so the indices c and i stay valid until compact
    // closes the gaps.
    QVarLengthArray<bool, 256> removed(n, false);
    qsizetype count = n;
    bool anyRemoved = false;
    auto compact = [&]() {
        if (!anyRemoved) return;
        qsizetype w = 0;
        for (qsizetype r = 0; r < count; ++r) {
            if (removed[r]) continue;
            S[w] = S[r];
            L[w] = L[r];
            if (K) K[w] = K[r];
            ++w;
        }
        count = w;
        std::fill(removed.begin(), removed.begin() + w, false);
        anyRemoved = false;
    };
    auto remove = [&](qsizetype i) {
        removed[i] = true;
        anyRemoved = true;
    };
    // Equal starts: the longer range stays; of equal ones the later.
    qsizetype c = 0;
    for (qsizetype i = 1; i < count; ++i) {
        if (S[i] != S[c]) {
            c = i;
        } else if (L[i] < L[c]) {
            remove(i);
        } else {
            remove(c);
            c = i;
        }
    }
    compact();
    // With touch, a range starting exactly at the previous end does not overlap it; without touch
    // it does. A range lying inside the kept one is always dropped.
    if (mode != -1) {
        c = -1;
        qint64 e = -1;
        for (qsizetype i = 0; i < count; ++i) {
            const bool overlaps = c >= 0 && (touch ? S[i] < e : S[i] <= e);
            const qint64 end = qint64(S[i]) + L[i];
            if (!overlaps) {
                c = i;
                e = end;
            } else if (end <= e) {
                remove(i);
            } else if (mode == 0) {
                L[c] = int(end - S[c]);
                e = end;
                remove(i);
            } else if (L[i] > L[c] || (L[i] == L[c] && mode != 3)) {
                if (!(L[i] == L[c] && mode == 1)) remove(c);
                c = i;
                e = end;
            } else {
                remove(i);
            }
        }
        compact();
    }
    if (count != starts.size()) starts.resize(count);
    if (count != lengths.size()) lengths.resize(count);
    if (travelling && K && count != travelling->size()) travelling->resize(count);
}

// Builds UTF-8 bytes, with ASCII kept, other units encoded as UTF-8 (a lone surrogate as U+FFFD)
// and each escape as its byte. The bytes are then read back as UTF-16, so "a%20b" becomes "a b".
void UrlDecodeText(QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    auto v = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - 48;
        if (c >= u'A' && c <= u'F') return c - 55;
        return c - 87;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // An escape needs two more units after '%', so a "%4" at the end stays as written.
        if (c == u'%' && i + 2 < n && IsAsciiAlnum(text[i + 1].unicode()) &&
            IsAsciiAlnum(text[i + 2].unicode())) {
            bytes.append(char((16 * v(text[i + 1].unicode()) + v(text[i + 2].unicode())) & 0xFF));
            i += 2;
        } else if (c > 0x7F) {
            uint32_t cp = c;
            if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                cp = 0xFFFD;
            }
            AppendUtf8(bytes, cp);
        } else {
            bytes.append(char(c));
        }
    }
    Utf8BytesToUtf16(bytes);
    text = Utf16BytesToText(bytes);
}

void UnescapeScriptText(QString& text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    auto v = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - 48;
        if (c >= u'a' && c <= u'f') return c - 87;
        return c - 55;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if ((c == u'\\' || c == u'%') && i + 1 < n && text[i + 1] == u'u') {
            if (i + 5 < n) {
                int value = 0;
                for (int j = 0; j < 4; ++j)
                    value = value * 16 + v(text[i + 2 + j].unicode());
                out += QChar(char16_t(value & 0xFFFF));
                i += 5;
            } else {
                out += QChar(c); // too short for an escape: kept as written
            }
        } else if (c == u'\\' && i + 1 < n) {
            const char16_t d = text[i + 1].unicode();
            if (d == u'r' && i + 3 < n && text[i + 2] == u'\\' && text[i + 3] == u'n') {
                out += QStringLiteral("\r\n");
                i += 3;
            } else {
                if (d == u'r')
                    out += u'\r';
                else if (d == u'n')
                    out += QStringLiteral("\r\n");
                else if (d == u't')
                    out += u'\t';
                else
                    out += QChar(d);
                ++i;
            }
        } else {
            out += QChar(c);
        }
    }
    // An escape can produce a zero unit, and the text is cut there too.
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0) out.truncate(zero);
    text = out;
}

QString LineBreakMarkText() {
    return QString(QChar(0x1E));
}

// Returns the pixel height of the text wrapped to widthPixels. Each CR LF line takes its ANSI byte
// count plus one over the characters a row holds, rounded up and at least one row, times the row
// height.
int32_t CountWrappedLines(const QString& text, int32_t widthPixels, rg_VelmarWeiZhiLei* metrics) {
    rg_VelmarWeiZhiLei fallback;
    rg_VelmarWeiZhiLei* r = metrics ? metrics : &fallback;
    // Without metrics, or with Flags bit 1 set, a cell of 6 by 12 pixels is used.
    if (!metrics || (metrics->Flags & 1u)) {
        r->SetWidth(6);
        r->SetHeight(12);
    }
    QStringList pieces;
    if (!text.isEmpty()) {
        pieces = SplitText(text, QStringLiteral("\r\n"));
        // A trailing CR LF leaves an empty last piece, which is swapped for the CR LF itself, so
        // that row counts its bytes.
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
        const double bytes = double(AnsiByteCount(piece) + 1);
        // With a 6-pixel cell and width 60, a row holds 10, so a piece of 25 bytes needs 26/10,
        // rounded up to 3 rows, or 36 pixels at height 12. An empty text has no pieces and gives
        // 0.
        rows += qMax<qint64>(1, qint64(std::ceil(bytes / perRow)));
    }
    return int32_t(rows * r->f.Height);
}

// Mixes a position-weighted sum over the bytes with a sum over little-endian 32-bit words, both
// seeded by the length. The result depends only on the bytes, and no bytes give 0.
int64_t HashBytes64(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n == 0) return 0;
    uint64_t h = 0;
    for (qsizetype i = 1; i <= n; ++i) {
        const int32_t product = int32_t(uint32_t(i) * uint32_t(b[i - 1])); // a 32-bit product
        h = h * 31u + uint64_t(int64_t(product));
    }
    uint32_t g = uint32_t(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t w = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                     uint32_t(b[i + 3]) << 24;
        g = g * 5u + w;
    }
    for (; i < n; ++i)
        g = g * 5u + b[i];
    // Keeps the word part at 31 bits before it is added to the length times the first part.
    g &= 0x7FFFFFFFu;
    return int64_t(uint64_t(g) + uint64_t(n) * h);
}

// Only the first position bytes are searched, so a match must end at or before position. Returns
// -1 when there is none or the pattern is empty.
int32_t FindLastBytes(const QByteArray& bytes, const QByteArray& pattern, int32_t position) {
    if (position < 0 || pattern.isEmpty()) return -1;
    const qsizetype limit = qMin<qsizetype>(bytes.size(), position);
    return int32_t(QByteArrayView(bytes.constData(), limit).lastIndexOf(pattern));
}

// Only the low 16 bits of each part are used, so low 0x12345 with high 1 gives 0x00012345.
int32_t MakeLongFromWords(int32_t low, int32_t high) {
    return int32_t((uint32_t(low) & 0xFFFFu) | ((uint32_t(high) & 0xFFFFu) << 16));
}
