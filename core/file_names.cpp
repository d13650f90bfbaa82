/*
 * Converts file names between raw bytes and QString so that the round trip gives back the same
 * bytes. Decoding uses Qt's UTF-8 decoder when that loses nothing; otherwise it decodes by hand,
 * mapping each byte outside a well-formed sequence to U+DC00 plus that byte. Encoding turns each
 * U+DC80..U+DCFF back into its byte and everything else into UTF-8.
 */
#include "core/file_names.h"

QString DecodeFileName(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // Qt's result is kept when it holds no replacement character, or when the one it holds was in
    // the name itself, which shows as re-encoded bytes equal to the input.
    if (!text.contains(QChar::ReplacementCharacter) || text.toUtf8() == bytes) return text;
    // Decode by hand: each well-formed UTF-8 sequence as its character, any other byte as
    // U+DC00 + byte.
    text.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = b[i];
        int len = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        if (ok && (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            // Bytes below 0x80 always decode, so only 0x80..0xFF reach this line and the result
            // lies in U+DC80..U+DCFF; byte 0xFF, for example, becomes U+DCFF.
            text += QChar(char16_t(0xDC00 + c));
            ++i;
            continue;
        }
        text += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return text;
}

QByteArray EncodeFileName(const QString& name) {
    QByteArray out;
    qsizetype runStart = 0;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i; // a pair is one character
            continue;
        }
        // Other characters stay in the current run. The run is converted to UTF-8 in one piece
        // when an escape character or the end is reached.
        if (u < 0xDC80 || u > 0xDCFF) continue;
        out += QStringView(name).mid(runStart, i - runStart).toUtf8();
        out += char(u - 0xDC00);
        runStart = i + 1;
    }
    // No escape character was seen, so the whole name converts in a single call.
    if (runStart == 0) return name.toUtf8();
    out += QStringView(name).mid(runStart).toUtf8();
    return out;
}
