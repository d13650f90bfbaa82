#pragma once
// Redirect discovery in fetched pages (meta refresh, script location changes) and HTML
// comment removal.
#include <QString>

#include "core/regex.h"

// The one process-wide comment remover; only StripHtmlComments uses it.
extern rg_VelmarZhengZeBiaoDaShiLei HtmlCommentRegex;

// Removes every "<!-- ... -->" comment in place. An unclosed comment stays; when the
// expression cannot run, the text is left as it was.
void StripHtmlComments(QString& text);

// The target of a meta refresh tag (preferred) or of the page's first script, made
// absolute against baseUrl; empty when the page does not redirect. `unused` is
// accepted and not read.
QString FindHtmlRedirect(const QString& page, const QString& baseUrl, int unused = 0);
