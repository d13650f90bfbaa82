#include "core/text_escapes.h"

#include <QByteArray>
#include <cstdint>

#include "core/charset.h"

namespace {
bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
} // namespace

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
        // Two alphanumeric units after % form one byte: "%2F" gives 16*2 + 15 = 47, a slash. A %
        // without two such units after it is copied as a plain byte.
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
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0) out.truncate(zero);
    text = out;
}
