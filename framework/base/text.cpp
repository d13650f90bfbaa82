/*
 * Text helpers with the framework's own rules for blanks, ASCII-only case folding and splitting.
 * FrameworkTrim and the trimming split share one blank test, so both treat the same characters as
 * blank.
 */
#include "framework/base/text.h"

bool IsFrameworkBlank(QChar c) {
    return c.unicode() <= 32 || c.unicode() == 0x3000;
}

QString FrameworkTrim(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsFrameworkBlank(text[b]))
        ++b;
    while (e > b && IsFrameworkBlank(text[e - 1]))
        --e;
    // When there is nothing to cut, the text itself is returned instead of a slice. Example: "  ab
    // " gives b 2, e 4 and the piece "ab".
    if (b == 0 && e == text.size()) return text;
    return text.mid(b, e - b);
}

QString AsciiUpper(const QString& text) {
    QString out = text;
    // data() detaches the copy, so the caller's text is untouched.
    QChar* d = out.data();
    for (qsizetype i = 0; i < out.size(); ++i) {
        char16_t c = d[i].unicode();
        if (c >= u'a' && c <= u'z') d[i] = QChar(char16_t(c - 32));
    }
    return out;
}

QString AsciiLower(const QString& text) {
    QString out = text;
    QChar* d = out.data();
    for (qsizetype i = 0; i < out.size(); ++i) {
        char16_t c = d[i].unicode();
        if (c >= u'A' && c <= u'Z') d[i] = QChar(char16_t(c + 32));
    }
    return out;
}

QStringList SplitText(const QString& text, const QString& separator, bool dropEmpty) {
    QStringList out;
    if (separator.isEmpty()) {
        if (!(dropEmpty && text.isEmpty())) out << text;
        return out;
    }
    qsizetype from = 0;
    while (true) {
        qsizetype at = text.indexOf(separator, from);
        // Example: "a,,b," split at "," gives "a", "", "b" and a last empty piece. An empty text
        // gives one empty piece unless dropEmpty.
        QString piece = text.mid(from, (at < 0 ? text.size() : at) - from);
        if (!(dropEmpty && piece.isEmpty())) out << piece;
        if (at < 0) break;
        from = at + separator.size();
    }
    return out;
}

QStringList SplitTextAtAnyChar(const QString& text, const QString& chars, bool trim,
                               bool dropEmpty) {
    QStringList out;
    qsizetype from = 0;
    const qsizetype n = text.size();
    // i runs up to n inclusive so the piece after the last separator character is emitted.
    // Example: "a; b" at ";" with trim gives "a" and "b"; an empty text gives one empty piece.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !chars.contains(text[i])) continue;
        QString piece = text.mid(from, i - from);
        if (trim) piece = FrameworkTrim(piece);
        if (!(dropEmpty && piece.isEmpty())) out << piece;
        from = i + 1;
    }
    return out;
}
