/*
 * Looks for a redirect in a fetched page. Comments are removed first, a meta refresh in the head
 * is tried next, then location assignments in the first script. Any target found is resolved
 * against the base URL. Comment removal uses one shared regex object whose pattern is set on first
 * use.
 */
#include "net/html_redirect.h"

#include "core/addresses.h"
#include "core/template_fill.h"
#include "core/text_pieces.h"
#include "net/html_parse.h"

using namespace Qt::StringLiterals;

rg_VelmarZhengZeBiaoDaShiLei HtmlCommentRegex;

void StripHtmlComments(QString& text) {
    // The non-greedy match ends each comment at its first "-->".
    if (!HtmlCommentRegex.PatternValid()) HtmlCommentRegex.SetPattern(u"<!--[\\s\\S]*?-->"_s);
    // Without a working expression keep the page: an emptied page would hide content
    // and redirects alike.
    if (!HtmlCommentRegex.PatternValid()) return;
    text = HtmlCommentRegex.Replace(text, QString());
}

namespace {

QString Between(const QString& text, const QString& a, const QString& b) {
    int pos = 0;
    return TextBetween(text, a, b, pos, false, true);
}

} // namespace

QString FindHtmlRedirect(const QString& page, const QString& baseUrl, int unused) {
    Q_UNUSED(unused);
    QString stripped = page;
    StripHtmlComments(stripped);

    rg_VelmarWangYeJieXiLei parser;
    QString withoutNoscript = stripped;
    // noscript elements are dropped before the head is picked, so a refresh inside noscript is not
    // taken. Without a head, the whole comment-free page, noscript included, is searched.
    parser.RemoveElements(withoutNoscript, u"noscript"_s, QString());
    QString scope = parser.QueryElements(withoutNoscript, u"head"_s, 0);
    if (scope.isEmpty()) scope = stripped;

    const QString meta = parser.QueryElements(scope, u"meta,http-equiv=refresh"_s, 0);
    if (!meta.isEmpty()) {
        const QString content = ReadNamedValue(meta, u"content"_s);
        // For content such as "0; URL='/next'", the single-quoted form gives /next; the
        // double-quoted and unquoted forms are tried after it.
        QString target = Between(content, u"URL='"_s, u"'"_s);
        if (target.isEmpty()) target = Between(content, u"URL=\""_s, u"\""_s);
        if (target.isEmpty()) target = Between(content, u"URL="_s, QString());
        if (!target.isEmpty()) return ResolveUrl(baseUrl, target);
    }

    const QString script = parser.QueryElements(stripped, u"script"_s, 0);
    if (script.isEmpty()) return QString();
    // A location change under a condition is not a redirect.
    if (MatchAnyAlternative(script, u"if(|if ("_s, 0, 0, QString(), u"|"_s)) return QString();
    QString target;
    for (const auto& name :
         {u"location.href"_s, u"self.location"_s, u"window.location"_s, u"top.location"_s}) {
        // ReadNamedValue takes the value after "=" of the named key, so location.href = "/x" gives
        // /x. The first name that yields a value wins.
        target = ReadNamedValue(script, name);
        if (!target.isEmpty()) break;
    }
    if (target.isEmpty()) {
        target = Between(script, u"window.location.replace("_s, u")"_s);
        target.remove(u'"');
        target.remove(u'\'');
    }
    if (target.isEmpty() || target == u"//") return QString();
    return ResolveUrl(baseUrl, target);
}
