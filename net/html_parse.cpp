/*
 * Finds HTML elements by scanning a lower-cased copy of the page for "<tag" and balancing
 * same-name opening and closing tags, without building a tree. QueryElements parses the query into
 * a tag and attribute conditions and checks each opening tag's attributes through
 * ReadTagAttributes. It then finds the element's end and either returns that one element or
 * records its byte-offset range in the match list. QueryAll and RemoveElements build on it for
 * "|"-separated alternatives, and GetMatchText reads recorded ranges back out of the stored page.
 * Scan steps pump pending messages.
 */
#include "net/html_parse.h"

#include <algorithm>

#include "core/template_fill.h"
#include "core/text_pieces.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "net/html_strip.h"

using namespace Qt::StringLiterals;

namespace {

// Used after a pattern match: a following lower-case letter or digit means the match is only the
// start of a longer tag name. Upper case cannot occur here because the searched copy is
// lower-cased.
bool IsLowerAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z');
}

struct Query {
    QString tag;
    HtmlKeyValueList conditions;
};

// A text with "<" is taken as a sample tag: its name becomes the tag and its attributes become the
// conditions. Otherwise "div,class=nav,id" is read as tag "div" with conditions (class, nav) and
// (id, ""), where the empty value matches any value.
Query ParseQuery(const QString& text) {
    Query q;
    if (text.contains(u'<')) {
        ReadTagAttributes(text, QString(), q.conditions);
        q.tag = TagNameOf(text);
        q.tag = AsciiLower(q.tag);
        return q;
    }
    const QStringList pieces = SplitText(AsciiLower(text), u","_s);
    q.tag = FrameworkTrim(pieces.value(0));
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringList kv = SplitText(FrameworkTrim(pieces[i]), u"="_s);
        const QString key = FrameworkTrim(kv.value(0));
        const QString value = kv.size() > 1 ? FrameworkTrim(kv[1]) : QString();
        AddAttributePairs(key, value, q.conditions);
    }
    return q;
}

// Conditions are alternatives: a tag passes when any one condition matches any one of its pairs,
// and an empty key or value matches anything. An empty condition list returns false, so callers
// skip the check in that case.
bool ConditionsHold(const HtmlKeyValueList& conditions, const HtmlKeyValueList& pairs) {
    for (const HtmlKeyValue& c : conditions)
        for (const HtmlKeyValue& p : pairs)
            if ((c.Key.isEmpty() || c.Key == p.Key) && (c.Value.isEmpty() || c.Value == p.Value))
                return true;
    return false;
}

// Only a space separates attributes; CR and LF are turned into spaces before the scan, and tabs
// are not.
bool IsAttrBlank(QChar c) {
    return c == u' ';
}

} // namespace

QString TagNameOf(const QString& tagText) {
    QString name = tagText;
    ExtractTagName(name);
    return name;
}

// Example: key "Class" with value "Nav Main" gives (class, nav) and (class, main). When the split
// yields no word but the key or value is non-empty, the whole value is added as one pair, so a key
// alone is still recorded.
void AddAttributePairs(const QString& key, const QString& value, HtmlKeyValueList& pairs) {
    const QString k = AsciiLower(FrameworkTrim(key));
    const QString v = AsciiLower(value);
    bool any = false;
    for (const QString& word : SplitTextAtAnyChar(v, u" "_s, true, true)) {
        pairs << MakeKeyValue(k, word);
        any = true;
    }
    if (!any && (!k.isEmpty() || !v.isEmpty())) pairs << MakeKeyValue(k, v);
}

QString ReadTagAttributes(const QString& text, const QString& name, HtmlKeyValueList& pairs) {
    QString s = text;
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    pairs.clear();
    const QString wanted = AsciiLower(name);
    QString key;
    bool keySet = false;
    qsizetype t = -1;
    bool quoted = false;
    QChar quote;
    QString result;
    bool found = false;

    // A completed value: the named one ends the scan, others become pairs.
    auto complete = [&](const QString& value) {
        if (!wanted.isEmpty() && AsciiLower(key) == wanted) {
            result = value;
            found = true;
            return;
        }
        AddAttributePairs(key, value, pairs);
        key.clear();
        keySet = false;
    };

    const qsizetype n = s.size();
    // t marks where the current stretch began: before a key, it is the blank or ">" in front of
    // the key; after "=", it is the start of the value or its opening quote. The key is the last
    // blank-separated word before "=", so a bare attribute such as "checked" is skipped, as is any
    // attribute without "=". Trace of <a href="x" class=b>: "=" at 7 gives key href, the quotes at
    // 8 and 10 give x, the space at 11 restarts t, "=" at 17 gives class, and ">" at 19 ends value
    // b.
    for (qsizetype i = 0; i < n && !found; ++i) {
        const QChar c = s[i];
        if (!keySet) {
            if (t < 0) {
                if (IsAttrBlank(c) || c == u'>') t = i;
            } else if (c == u'<' || c == u'>') {
                t = -1;
            } else if (c == u'=') {
                QString k = FrameworkTrim(s.mid(t + 1, i - t - 1));
                const qsizetype lastBlank = k.lastIndexOf(u' ');
                if (lastBlank >= 0) k = FrameworkTrim(k.mid(lastBlank + 1));
                key = k;
                keySet = true;
                t = -1;
            }
            continue;
        }
        if (t < 0) {
            if (IsAttrBlank(c) || c == u'>') continue;
            if (c == u'"' || c == u'\'') {
                t = i;
                quoted = true;
                quote = c;
            } else {
                t = i;
                quoted = false;
            }
            continue;
        }
        if (quoted) {
            if (c == quote) {
                const QString value = s.mid(t + 1, i - t - 1);
                t = -1;
                quoted = false;
                complete(value);
            }
            continue;
        }
        if (IsAttrBlank(c) || c == u'>' || c == u'<') {
            qsizetype end = i;
            // An unquoted value closed by "/>" drops the slash, so <br a=b/> gives b.
            if (c == u'>' && end > t && s[end - 1] == u'/') --end;
            const QString value = s.mid(t, end - t);
            // t stays at the terminator, which then serves as the blank before the next key.
            t = i;
            complete(value);
        }
    }
    // Text that ends inside a value still completes it, with the rest of the text (after the quote
    // when quoted) as the value.
    if (!found && keySet && t >= 0) complete(quoted ? s.mid(t + 1) : s.mid(t));
    return found ? result : QString();
}

QString ReadNamedValue(const QString& text, const QString& name) {
    HtmlKeyValueList pairs;
    return FrameworkTrim(ReadTagAttributes(text, name, pairs));
}

// Searches the lower-cased copy from the position after `from`. Unless the pattern is one
// character, a match followed by a letter or digit is skipped, so "<b" passes over "<body>" and
// "<br" but accepts "<b>" and "<b class". Returns -1 when no match is left.
qsizetype rg_VelmarWangYeJieXiLei::FindOpeningTag(const QString& pattern, qsizetype from) const {
    PumpPendingMessages();
    const QString& hay = f_.SearchCopy;
    qsizetype at = from + 1;
    while (true) {
        if (at > hay.size()) return -1;
        const qsizetype m = hay.indexOf(pattern, at);
        if (m < 0) return -1;
        if (pattern.size() == 1) return m;
        const qsizetype next = m + pattern.size();
        if (next >= hay.size() || !IsLowerAlnum(hay[next])) return m;
        at = m + 1;
    }
}

QString rg_VelmarWangYeJieXiLei::QueryElements(const QString& page, const QString& query, int index,
                                               bool append) {
    // With an index, the current page is saved, because f_.Page is overwritten for the scan and is
    // restored on both return paths. Recording calls keep the new page so that GetMatchText can
    // read it.
    QString savedPage;
    if (index >= 0)
        savedPage = f_.Page;
    else if (!append)
        f_.Matches.clear();
    f_.Page = page;
    f_.SearchCopy = AsciiLower(page);
    // Lengths here and in the patterns are byte counts, twice the code-unit count, matching the
    // byte offsets in the match records.
    f_.PageLength = int(f_.SearchCopy.size() * 2);
    const QString& search = f_.SearchCopy;

    const Query q = ParseQuery(query);
    // With no tag, the opening pattern is "<", which matches every tag; closing tags are skipped
    // below, and the closing pattern is built per element.
    if (!q.tag.isEmpty()) f_.ClosingPattern = u"</"_s + q.tag + u'>';
    f_.ClosingLength = int(f_.ClosingPattern.size() * 2);
    f_.OpeningPattern = u'<' + q.tag;
    f_.OpeningLength = int(f_.OpeningPattern.size() * 2);
    f_.TagEndPattern = u">"_s;

    int recorded = 0;
    int selected = 0;
    qsizetype p = -1;
    while (true) {
        PumpPendingMessages();
        const qsizetype u = FindOpeningTag(f_.OpeningPattern, p);
        p = u;
        if (u < 0) break;
        // The opening tag runs to the first ">" after its "<"; if no ">" follows, the scan ends.
        const qsizetype g = search.indexOf(u'>', u + 1);
        if (g < 0) break;
        const QString tagText = page.mid(u, g - u + 1);
        if (q.tag.isEmpty() && tagText.startsWith(u"</"_s)) continue;
        if (!q.conditions.isEmpty()) {
            HtmlKeyValueList pairs;
            ReadTagAttributes(tagText, QString(), pairs);
            if (!ConditionsHold(q.conditions, pairs)) continue;
        }
        // selected counts only tags that passed the conditions, so index 0 is the first matching
        // element.
        if (index >= 0 && selected++ != index) continue;

        if (q.tag.isEmpty()) {
            const QString name = AsciiLower(TagNameOf(tagText));
            f_.ClosingPattern = u"</"_s + name + u'>';
            f_.ClosingLength = int(f_.ClosingPattern.size() * 2);
            f_.NestingOpeningPattern = u'<' + name;
        } else {
            f_.NestingOpeningPattern = f_.OpeningPattern;
        }
        f_.NestingOpeningLength = int(f_.NestingOpeningPattern.size() * 2);

        // The element ends at the first closing tag with as many opening tags of its
        // name as closing tags between it and the element's "<". Counting resumes
        // from the furthest tag seen, so each tag is counted once.
        qsizetype end = g + 1;
        f_.OpeningCount = 0;
        f_.ClosingCount = 0;
        // Example: for "<div><div></div></div>" at 0, nextOpen is 5 and the first close is at 10.
        // At k=10, one opening tag and no closing tag lie before it; at k=16, one of each does, so
        // the element ends at 22. Without a balancing close, or for a "/>" tag, the element is
        // just its opening tag.
        if (!tagText.endsWith(u"/>"_s)) {
            const QString& closing = f_.ClosingPattern;
            qsizetype nextOpen = FindOpeningTag(f_.NestingOpeningPattern, u);
            qsizetype nextClose = search.indexOf(closing, u + 1);
            for (qsizetype k = nextClose; k >= 0; k = search.indexOf(closing, k + 1)) {
                PumpPendingMessages();
                while (nextOpen >= 0 && nextOpen < k) {
                    ++f_.OpeningCount;
                    nextOpen = FindOpeningTag(f_.NestingOpeningPattern, nextOpen);
                }
                while (nextClose >= 0 && nextClose < k) {
                    PumpPendingMessages();
                    ++f_.ClosingCount;
                    nextClose = search.indexOf(closing, nextClose + 1);
                }
                if (f_.OpeningCount == f_.ClosingCount) {
                    end = k + closing.size();
                    break;
                }
            }
        }

        if (index >= 0) {
            f_.LastElement = page.mid(u, end - u);
            f_.Page = savedPage;
            f_.SearchCopy.clear();
            return f_.LastElement;
        }
        rg_VelmarWeiZhiLei record;
        record.f.Count = f_.OpeningCount;
        // Offsets are stored doubled as byte offsets, and GetMatchText halves them. Count is the
        // number of same-name opening tags nested inside the element.
        record.f.Start = int(u * 2);
        record.f.End = int(end * 2);
        f_.Matches << record;
        ++recorded;
    }
    f_.SearchCopy.clear();
    // No index-th match was found: the page is restored and the result is empty.
    if (index >= 0) {
        f_.Page = savedPage;
        return QString();
    }
    return QString::number(recorded);
}

// An empty query becomes one empty alternative, which matches every tag. The first alternative
// clears earlier matches and later ones append, so an element is recorded once for each
// alternative that matches it.
int rg_VelmarWangYeJieXiLei::QueryAll(const QString& page, const QString& query) {
    QStringList pieces = SplitTextAtAnyChar(query, u"|"_s, true, true);
    if (pieces.isEmpty()) pieces << QString();
    int total = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        total += QueryElements(page, pieces[i], -1, i > 0).toInt();
    SortMatchesByStart();
    return total;
}

void rg_VelmarWangYeJieXiLei::RemoveElements(QString& page, const QString& query,
                                             const QString& filter) {
    for (const QString& piece : SplitTextAtAnyChar(query, u"|"_s, true, true)) {
        QueryAll(page, piece);
        // Longest first, so an outer element is removed before the elements inside it. Those inner
        // texts are then no longer in the page, indexOf misses them, and they are skipped.
        SortMatchesLongestFirst();
        for (int i = 0; i < MatchCount(); ++i) {
            const QString element = GetMatchText(i);
            if (element.isEmpty()) continue;
            if (!filter.isEmpty()) {
                int pos = 0;
                const QString opening = TextBetween(element, u"<"_s, u">"_s, pos, false, true);
                // The filter is checked against the text between the element's first "<" and ">",
                // which is its opening tag.
                if (MatchAnyAlternative(opening, filter, 0, 0, QString(), u"|"_s)) continue;
            }
            // Removes the first place in the page where the element's text occurs.
            const qsizetype at = page.indexOf(element);
            if (at >= 0) page.remove(at, element.size());
        }
    }
}

QString rg_VelmarWangYeJieXiLei::GetMatchText(int index) const {
    if (index < 0 || index >= f_.Matches.size()) return QString();
    const rg_VelmarWeiZhiLei& r = f_.Matches[index];
    // Halves the byte offsets back to code units and clamps the end to the page length; an empty
    // or inverted range gives empty text.
    const qsizetype start = r.f.Start / 2, end = std::min<qsizetype>(r.f.End / 2, f_.Page.size());
    if (start < 0 || start >= end) return QString();
    return f_.Page.mid(start, end - start);
}

namespace {

// Shell sort (gap halving) of the match order by a key, ascending.
template <class Key>
QList<rg_VelmarWeiZhiLei> ShellSorted(const QList<rg_VelmarWeiZhiLei>& in, Key key) {
    // Sorts a list of indices so that the records are copied only once at the end. Shell sort does
    // not keep equal keys in their original order.
    QList<qsizetype> order(in.size());
    for (qsizetype i = 0; i < in.size(); ++i)
        order[i] = i;
    const qsizetype n = order.size();
    for (qsizetype gap = n / 2; gap > 0; gap /= 2)
        for (qsizetype i = gap; i < n; ++i)
            for (qsizetype j = i; j >= gap && key(in[order[j]]) < key(in[order[j - gap]]); j -= gap)
                std::swap(order[j], order[j - gap]);
    QList<rg_VelmarWeiZhiLei> out;
    out.reserve(n);
    for (qsizetype i : order)
        out << in[i];
    return out;
}

} // namespace

void rg_VelmarWangYeJieXiLei::SortMatchesByStart() {
    f_.Matches = ShellSorted(f_.Matches, [](const rg_VelmarWeiZhiLei& r) { return r.f.Start; });
}

void rg_VelmarWangYeJieXiLei::SortMatchesLongestFirst() {
    f_.Matches = ShellSorted(f_.Matches,
                             [](const rg_VelmarWeiZhiLei& r) { return r.f.End - r.f.Start + 1; });
    // Sorting ascending by length and then reversing gives longest first. End - Start + 1 is in
    // byte units, and the +1 shifts every key alike.
    std::reverse(f_.Matches.begin(), f_.Matches.end());
}
