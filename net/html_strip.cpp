/*
 * Strips HTML from text in two passes over a lower-cased search copy: first whole elements by
 * name, then single tags chosen by the strip or keep lists. Each pass collects cuts as start and
 * length against the current source, and Rebuild applies them all at once, so offsets stay valid
 * while scanning. The search copy is rebuilt after the element pass because its offsets no longer
 * match the source.
 */
#include "net/html_strip.h"

#include <set>

#include "core/range_sort.h"
#include "framework/base/text.h"
#include "framework/base/types.h"

using namespace Qt::StringLiterals;

namespace {

QStringList ParseNameList(const QString& list) {
    return SplitTextAtAnyChar(list, u","_s, true, true);
}

// Cuts (start, length) collected by one pass, applied to the pass's source.
struct Cuts {
    rg_ZhengShuShuZuLei starts;
    rg_ZhengShuShuZuLei lengths;
    void Add(qsizetype start, qsizetype length) {
        starts << int(start);
        lengths << int(length);
    }
};

// Cuts are gathered name by name rather than in page order, so ShellSortParallel orders them
// first; the copy loop assumes ascending starts. Each cut is replaced by one copy of the
// replacement.
QString Rebuild(const QString& source, Cuts& cuts, const QString& replacement) {
    ShellSortParallel(cuts.starts, cuts.lengths, 0, 0);
    QString out;
    out.reserve(source.size());
    qsizetype v = 0;
    for (qsizetype i = 0; i < cuts.starts.size(); ++i) {
        const qsizetype s = cuts.starts[i];
        if (s > v) out.append(QStringView(source).mid(v, s - v));
        if (!replacement.isEmpty()) out.append(replacement);
        v = s + cuts.lengths[i];
    }
    if (v < source.size()) out.append(QStringView(source).mid(v));
    return out;
}

// Clamps the start to the text length before searching.
qsizetype Find(const QString& hay, QStringView what, qsizetype from) {
    if (from > hay.size()) from = hay.size();
    return hay.indexOf(what, from);
}

// End (exclusive) of the tag whose "<" is at s, or -1 when no ">" follows. A "<" inside
// the tag stretches it over one more ">" for each ">" that has a new "<" before it.
qsizetype TagEnd(const QString& search, qsizetype s) {
    qsizetype e = s + 1, previous = s, firstEnd = -1;
    while (true) {
        const qsizetype g = Find(search, u">"_s, e);
        if (g < 0) return firstEnd;
        // Example: in <a title='<b>'>, the first ">" at 12 has a "<" at 10 before it, so the tag
        // stretches. The ">" at 14 has the same last "<" and ends the tag at 15. If no further ">"
        // comes, the first end is used.
        const qsizetype l = search.lastIndexOf(u'<', g - 1);
        if (l == previous) return g + 1;
        previous = l;
        if (firstEnd < 0) firstEnd = g + 1;
        e = g + 1;
    }
}

} // namespace

// Every "/" is dropped first, so "</a>" becomes "<a>" and "<br/>" becomes "<br>". The name runs
// from after the first "<" to the first space, or else the first ">", or else the end of the text.
void ExtractTagName(QString& text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    text.remove(u'/');
    const qsizetype a = text.indexOf(u'<');
    qsizetype b = text.indexOf(u' ');
    if (b < 0) b = text.indexOf(u'>');
    if (b < 0) b = text.size() + 1;
    const qsizetype from = a + 1;
    const qsizetype to = std::min(b, text.size());
    text = to > from ? text.mid(from, to - from) : QString();
}

void StripHtmlTags(QString& text, const QString& stripList, const QString& keepList,
                   const QString& elementList, const QString& replacement, int flag) {
    Q_UNUSED(flag);
    const QStringList stripNames = ParseNameList(stripList);
    const QStringList keepNames = ParseNameList(keepList);
    const rg_WenBenHaXiJi stripSet(stripNames.begin(), stripNames.end());
    const rg_WenBenHaXiJi keepSet(keepNames.begin(), keepNames.end());
    const rg_WenBenShuZuLei elements = ParseNameList(elementList);
    // "-1" turns off the tag pass; if there are no elements either, nothing is done.
    const bool tagPass = stripList != u"-1"_s;
    if (elements.isEmpty() && !tagPass) return;

    QString source = text;
    QString search = AsciiLower(source);

    if (!elements.isEmpty()) {
        Cuts cuts;
        for (const QString& name : elements) {
            const QString opening = u'<' + name;
            const QString closing = u"</"_s + name + u'>';
            // Each element runs from "<name" to the first "</name>" after it, with no nesting
            // count. An opening tag without a closing tag ends the search for that name.
            qsizetype p = 0;
            while (true) {
                const qsizetype o = Find(search, opening, p);
                if (o < 0) break;
                const qsizetype c = Find(search, closing, o + opening.size());
                if (c < 0) break;
                const qsizetype end = c + closing.size();
                cuts.Add(o, end - o);
                p = end;
            }
        }
        source = Rebuild(source, cuts, replacement);
        if (tagPass) search = AsciiLower(source);
    }

    if (tagPass) {
        // With neither a strip list nor keep names, every tag is cut. Names are taken from the
        // lower-cased copy, so list entries must be lower case to match.
        const bool byName = !stripList.isEmpty() || !keepSet.empty();
        Cuts cuts;
        qsizetype p = 0;
        while (true) {
            const qsizetype s = Find(search, u"<"_s, p);
            if (s < 0) break;
            const qsizetype end = TagEnd(search, s);
            // A "<" with no ">" after it stops the pass, and the rest of the text is kept.
            if (end < 0) break;
            bool cut = true;
            if (byName) {
                QString name = search.mid(s, end - s);
                ExtractTagName(name);
                cut = !stripList.isEmpty() ? stripSet.count(name) > 0 : keepSet.count(name) == 0;
            }
            if (cut) cuts.Add(s, end - s);
            p = end;
        }
        source = Rebuild(source, cuts, replacement);
    }
    text = source;
}
