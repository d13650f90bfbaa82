#pragma once
// HTML tag stripping: turns a fragment of HTML into plain text in place.
#include <QString>

// Removes whole elements named in elementList (opening tag to first closing tag,
// content included), then tags: every tag when stripList is empty (except the names in
// keepList), only the named ones otherwise, none when stripList is exactly "-1". Each
// stretch of adjacent removed text is replaced by `replacement`. Lists are
// comma-separated lower-case names. Character references are left as they stand.
void StripHtmlTags(QString& text, const QString& stripList = QString(),
                   const QString& keepList = QString(), const QString& elementList = QString(),
                   const QString& replacement = QString(), int flag = 0);

// Reduces the text of a tag to the tag's name in place ('</a>' -> 'a', '<br/>' -> 'br').
void ExtractTagName(QString& text);
