#pragma once
// STAND-INS, to be replaced by the core helpers once they land on main: the marker
// search, the range sort, the alternative matcher and the small records that the HTML
// code uses. Kept in their own namespace so the real functions
// can arrive without a clash; switch the using-declarations in the .cpp files over.
#include <QList>
#include <QString>
#include <QStringList>

#include "framework/base/text.h"

namespace html_standin {

using namespace Qt::StringLiterals;

// Position record: only the fields the HTML parser fills.
struct PositionRecord {
    int Count = 0;
    int Start = 0; // byte offset
    int End = 0;   // byte offset, just past the element
};

struct KeyValue {
    QString Key;
    QString Value;
};

inline KeyValue MakeKeyValue(const QString& key, const QString& value) {
    return KeyValue{FrameworkTrim(key), FrameworkTrim(value)};
}

inline qsizetype IndexOf(const QString& text, const QString& what, qsizetype from,
                         bool ignoreCase) {
    if (from < 0) from = 0;
    if (from > text.size()) return -1;
    return text.indexOf(what, from, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Forward marker search (the only direction the HTML code uses). ASCII-only folding
// is approximated with Qt's folding on an ASCII-folded copy.
inline QString TextBetween(const QString& text, const QString& startMarker,
                           const QString& endMarker, int& position, bool reverse, bool ignoreCase) {
    Q_UNUSED(reverse);
    const QString hay = ignoreCase ? AsciiLower(text) : text;
    const QString a = ignoreCase ? AsciiLower(startMarker) : startMarker;
    const QString b = ignoreCase ? AsciiLower(endMarker) : endMarker;
    qsizetype from = position < 0 ? 0 : position;
    qsizetype s = a.isEmpty() ? 0 : IndexOf(hay, a, from, false);
    if (s < 0) {
        position = -2;
        return QString();
    }
    qsizetype e = b.isEmpty() ? hay.size() : IndexOf(hay, b, s + a.size(), false);
    if (e < 0) {
        position = -2;
        return QString();
    }
    position = int(e + b.size());
    return text.mid(s + a.size(), e - s - a.size());
}

// Range sort with touch flag 0 and overlap mode 0: sorted by start, equal starts keep
// the longest, touching or overlapping ranges merge.
inline void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int touch, int mode) {
    Q_UNUSED(mode);
    const qsizetype n = starts.size();
    for (qsizetype gap = n / 2; gap > 0; gap /= 2)
        for (qsizetype i = gap; i < n; ++i)
            for (qsizetype j = i; j >= gap && starts[j] < starts[j - gap]; j -= gap) {
                std::swap(starts[j], starts[j - gap]);
                std::swap(lengths[j], lengths[j - gap]);
            }
    QList<int> s2, l2;
    for (qsizetype i = 0; i < n; ++i) {
        if (!s2.isEmpty() && s2.back() == starts[i]) {
            if (lengths[i] >= l2.back()) l2.back() = lengths[i];
            continue;
        }
        s2 << starts[i];
        l2 << lengths[i];
    }
    QList<int> s3, l3;
    for (qsizetype i = 0; i < s2.size(); ++i) {
        if (!s3.isEmpty()) {
            const int e = s3.back() + l3.back();
            if (touch ? s2[i] < e : s2[i] <= e) {
                const int end = s2[i] + l2[i];
                if (end > e) l3.back() = end - s3.back();
                continue;
            }
        }
        s3 << s2[i];
        l3 << l2[i];
    }
    starts = s3;
    lengths = l3;
}

// Containment (mode 0) of any alternative, ignoring ASCII case.
inline bool MatchAnyAlternative(const QString& text, const QString& alternatives, int, int mode,
                                const QString& suffixes, const QString& separators, int = 0,
                                int = 0) {
    Q_UNUSED(suffixes);
    QStringList parts{alternatives};
    for (QChar sep : separators) {
        QStringList next;
        for (const QString& p : parts)
            next << p.split(sep);
        parts = next;
    }
    const QString hay = AsciiLower(text);
    for (const QString& raw : parts) {
        const QString alt = AsciiLower(FrameworkTrim(raw));
        if (alt.isEmpty()) continue;
        if (mode == 2 ? hay == alt : hay.contains(alt)) return true;
    }
    return false;
}

} // namespace html_standin
