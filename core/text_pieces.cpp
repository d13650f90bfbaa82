/*
 * TextBetween and ReplaceText search a Finder's folded copy and then cut from the original text.
 * This works because folding keeps every index in place: a match found at index i in the copy
 * starts at i in the text. JoinTextArray draws its separators from the shared random generator, so
 * each call moves that generator on. The last three helpers look only at the first units of a text
 * or at one fixed mark.
 */
#include "core/text_pieces.h"

#include "core/text_values.h"
#include "framework/base/paths.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

namespace {
// An ASCII-case-blind or exact search, on copies folded one unit to one unit.
struct Finder {
    Finder(const QString& text, bool ignoreCase)
        : fold(ignoreCase), hay(ignoreCase ? AsciiLower(text) : text) {}
    QString Needle(const QString& n) const { return fold ? AsciiLower(n) : n; }
    bool fold;
    QString hay;
};
} // namespace

// An empty start marker means index 0, even in forward mode where position is then ignored. An
// empty end marker means the text's end. Trace for "k=[v];" with markers "[" and "]" from position
// 0: a=2, b=4, the result is "v" and position becomes 5.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                    int32_t& position, int32_t reverse, int32_t ignoreCase, QList<int>* hits) {
    const Finder f(text, ignoreCase != 0);
    const QString A = f.Needle(startMarker), B = f.Needle(endMarker);
    const qsizetype p = position;
    qsizetype a = -1, b = -1;
    if (!reverse) {
        a = A.isEmpty() ? 0 : f.hay.indexOf(A, qMax<qsizetype>(p, 0));
        if (a >= 0) b = B.isEmpty() ? text.size() : f.hay.indexOf(B, a + A.size());
    } else {
        b = B.isEmpty() ? text.size() : f.hay.indexOf(B, qMax<qsizetype>(p, 0));
        if (b >= 0) {
            if (A.isEmpty()) {
                a = 0;
            } else if (b > 0) {
                // The last occurrence lying wholly before b - 1: one character at least between.
                const qsizetype from = b - 1 - A.size();
                a = from < 0 ? -1 : f.hay.lastIndexOf(A, from);
            }
            // In reverse mode, a start marker found before the caller's position does not count.
            if (a >= 0 && a < p) a = -1;
        }
    }
    if (a < 0 || b < 0 || b < a + A.size()) {
        position = -2;
        return QString();
    }
    if (hits) hits->append(int(a));
    position = int32_t(b + B.size());
    return text.mid(a + A.size(), b - a - A.size());
}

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
        // Searching resumes after the whole match, so matches never overlap. For example, "aXbxc"
        // with "x" replaced by "-" case-blind gives "a-b-c".
        last = at + what.size();
        ++done;
        at = f.hay.indexOf(needle, last);
    }
    out += QStringView(text).mid(last);
    return out;
}

// With separateAlways, the separator goes before every element after the first, even an empty one.
// Otherwise it goes only between a non-empty output and a non-empty item. Items "a", "", "b" with
// "," give "a,b" in the second mode and "a,,b" in the first. A random separator is drawn even for
// the first element, where it goes unused.
QString JoinTextArray(const QStringList& items, QString& separator, int32_t separateAlways,
                      int32_t namesOnly, int32_t trim, const QStringList& separatorList,
                      const QString& prefix, const QString& suffix) {
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!separatorList.isEmpty())
            separator = separatorList[RandomNext() % separatorList.size()];
        QString item = namesOnly ? PathFileStem(items[i]) : items[i];
        if (trim) TrimAllBlanks(item);
        if (separateAlways ? i > 0 : (!out.isEmpty() && !item.isEmpty())) out += separator;
        if (!prefix.isEmpty()) out += prefix;
        out += item;
        if (!suffix.isEmpty()) out += suffix;
    }
    return out;
}

int FirstCharOrSpace(const QString& text) {
    return text.isEmpty() ? 32 : text[0].unicode();
}

void StripTwoCharPrefix(QString& text, const QString& prefix) {
    // With an empty prefix, two units are always removed, or fewer when the text is shorter.
    if (!prefix.isEmpty() && text.left(2) != prefix) return;
    text.remove(0, 2);
}

int FindArrowMark(const QString& text) {
    return int(text.indexOf(QLatin1String("->")));
}
