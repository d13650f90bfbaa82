#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/text_escapes.h"

TEST(TextEscapes, UrlDecodeAndUnescape) {
    struct Case {
        const char16_t* in;
        const char16_t* url;
        const char16_t* script;
    };
    const Case cases[] = {
        {u"%E4%B8%AD%2B+", u"中++", u"%E4%B8%AD%2B+"},
        {u"中%20文", u"中 文", u"中%20文"},
        {u"100%", u"100%", u"100%"},
        {u"\\u4e2d%u6587", u"\\u4e2d\uFFFD587", u"中文"}, // "%u6" reads as one byte
        {u"a\\r\\nb\\nc\\rd\\te", u"a\\r\\nb\\nc\\rd\\te", u"a\r\nb\r\nc\rd\te"},
        {u"\\\\ \\\" end\\", u"\\\\ \\\" end\\", u"\\ \" end\\"},
        {u"x\\u004", u"x\\u004", u"x\\u004"}, // too short: copied
        {u"cut\\u0000here", u"cut\\u0000here", u"cut"},
    };
    for (const Case& c : cases) {
        // Both decoders work in place, so each one gets its own copy of the same input.
        QString url = QString::fromUtf16(c.in), script = url;
        UrlDecodeText(url);
        UnescapeScriptText(script);
        EXPECT_EQ(url, QString::fromUtf16(c.url)) << qPrintable(QString::fromUtf16(c.in));
        EXPECT_EQ(script, QString::fromUtf16(c.script)) << qPrintable(QString::fromUtf16(c.in));
    }
}
