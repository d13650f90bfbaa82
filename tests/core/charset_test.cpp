#include <gtest/gtest.h>

#include <random>

#include "core/charset.h"

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The bytes of a text in a charset, through the conversion under test.
QByteArray Encode(const QString& text, const QString& charset) {
    QByteArray bytes = TextToUtf16Bytes(text);
    ConvertEncoding(bytes, QStringLiteral("UTF-16"), charset);
    return bytes;
}

QString Decode(QByteArray bytes, const QString& charset) {
    ConvertEncoding(bytes, charset, QStringLiteral("UTF-16"));
    return Utf16BytesToText(bytes);
}

// The UTF-8 plausibility rule read plainly, byte by byte and to the end.
int32_t LooksLikeUtf8Plainly(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype valid = 0, invalid = 0, i = 0;
    bool plain = true;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
        } else if (plain = false; i + 1 < n && (c & 0xE0) == 0xC0 && (b[i + 1] & 0xC0) == 0x80) {
            ++valid;
            i += 2;
        } else if (i + 2 < n && (c & 0xF0) == 0xE0 && (b[i + 1] & 0xC0) == 0x80 &&
                   (b[i + 2] & 0xC0) == 0x80) {
            ++valid;
            i += 3;
        } else {
            ++invalid;
            ++i;
        }
    }
    return !plain && valid > invalid ? 1 : 0;
}

} // namespace

TEST(Charset, LooksLikeUtf8AgreesWithThePlainRule) {
    // Mixtures of ASCII, UTF-8, GBK-like pairs and random bytes, of many lengths, so that
    // sequences fall across every boundary the scan has.
    std::mt19937 rng(1234);
    const QByteArray pieces[] = {"a",           "abcdefghij",    Hex("c3a9"),
                                 Hex("e4b8ad"), Hex("d6d0"),     Hex("80"),
                                 Hex("e4b8"),   Hex("f09f9880"), Hex("c3")};
    int ones = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int count = int(rng() % 40);
        const int bias = int(rng() % 9);
        for (int k = 0; k < count; ++k) {
            if (rng() % 4 == 0)
                bytes += char(rng() % 256); // any byte at all
            else
                bytes += pieces[rng() % 3 == 0 ? size_t(bias) : rng() % std::size(pieces)];
        }
        if (round % 50 == 0) bytes = bytes.repeated(300); // long stretches
        const int32_t expected = LooksLikeUtf8Plainly(bytes);
        ones += expected;
        ASSERT_EQ(LooksLikeUtf8(bytes), expected) << bytes.toHex().toStdString();
    }
    EXPECT_GT(ones, 100); // both answers were exercised
    EXPECT_LT(ones, 2900);
}

TEST(Charset, LooksLikeUtf8) {
    EXPECT_EQ(LooksLikeUtf8(QByteArray()), 0);
    EXPECT_EQ(LooksLikeUtf8("plain ascii"), 0);
    EXPECT_EQ(LooksLikeUtf8(QStringLiteral("中文 text").toUtf8()), 1);
    EXPECT_EQ(LooksLikeUtf8(Hex("d6d0cec4")), 0); // GBK 中文
    // Four-byte sequences are not recognised: an emoji alone counts as four invalid bytes.
    EXPECT_EQ(LooksLikeUtf8(Hex("f09f9880")), 0);
    EXPECT_EQ(LooksLikeUtf8(Hex("c3a9c3a9f09f9880")), 0); // 2 valid against 4 invalid
}

TEST(Charset, CodePageTableLookup) {
    EXPECT_EQ(CodePageToCharset(936), u"GBK");
    EXPECT_EQ(CodePageToCharset(65001), u"UTF-8");
    EXPECT_EQ(CodePageToCharset(1252), u"ISO-8859-1");
    EXPECT_EQ(CodePageToCharset(20866), u"KOI8-R");
    EXPECT_EQ(CodePageToCharset(21866), u"KOI8-RU");
    EXPECT_EQ(CodePageToCharset(38598), u"ISO-8859-8-I");
    EXPECT_EQ(CodePageToCharset(437), u"");
    EXPECT_EQ(CodePageToCharset(36), u""); // digits inside another number never match
    EXPECT_TRUE(CodePageTable().startsWith(u"\r\n708,ASMO-708,"));
    EXPECT_TRUE(CodePageTable().endsWith(u"65001,utf-8,Unicode (UTF-8) \r\n"));
}

TEST(Charset, ReadMetaCharset) {
    struct Case {
        const char16_t* page;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", u"gb2312"},
        {u"<head><meta name=x><meta charset=\"UTF-8\"></head>", u"UTF-8"},
        {u"<meta charset='big5'>", u"big5"},
        {u"<meta charset=utf-8>", u""},
        {u"<meta charset=\"\"><Meta Charset=\"koi8-r\">", u"koi8-r"},
        {u"<meta charset=\"x\"", u""},
        {u"no tags at all", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadMetaCharset(QString::fromUtf16(c.page)), QString::fromUtf16(c.expected));
}

TEST(Charset, DetectEncodingTable) {
    const QByteArray gbkMetaUtf8Body =
        QStringLiteral("<meta charset=\"gb2312\"><p>中文网页内容</p>").toUtf8();
    QByteArray gbkMetaGbkBody("<meta charset=\"gb2312\"><p>");
    gbkMetaGbkBody += Hex("d6d0cec4cdf8d2b3");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool scan;
        const char16_t* defaultName;
        const char16_t* expected;
        int32_t bom; // from a caller's 77
    };
    const Case cases[] = {
        {"utf8 bom beats meta", Hex("efbbbf") + "<meta charset=\"big5\">", true, u"", u"UTF-8", 3},
        {"utf16le bom", Hex("fffe6100"), false, u"", u"UTF-16", 2},
        {"utf16be bom", Hex("feff0061"), false, u"", u"UTF-16BE", 2},
        {"zero second byte", Hex("61006200"), false, u"", u"UTF-16", 77},
        {"zero first byte", Hex("00610062"), false, u"", u"UTF-16BE", 77},
        {"gb2312 meta on utf8", gbkMetaUtf8Body, true, u"", u"UTF-8", 77},
        {"gb2312 meta on gbk", gbkMetaGbkBody, true, u"", u"gb2312", 77},
        {"big5 meta", QByteArray("<meta charset=\"big5\">") + Hex("a440"), true, u"", u"big5", 77},
        {"meta ignored without scan", QByteArray("<meta charset=\"big5\">"), false, u"", u"GBK",
         77},
        {"utf8 heuristic", QStringLiteral("中文").toUtf8(), false, u"x", u"UTF-8", 77},
        {"ascii uses default", QByteArray("abc"), false, u"big5", u"big5", 77},
        {"ascii without default", QByteArray("abc"), false, u"", u"GBK", 77},
        {"empty block", QByteArray(), false, u"", u"GBK", 77},
        {"single EF is no bom", Hex("ef"), false, u"", u"GBK", 77},
    };
    for (const Case& c : cases) {
        int32_t bom = 77;
        EXPECT_EQ(DetectEncoding(c.bytes, c.scan, bom, QString::fromUtf16(c.defaultName)),
                  QString::fromUtf16(c.expected))
            << c.name;
        EXPECT_EQ(bom, c.bom) << c.name;
    }
}

TEST(Charset, IsOneOfAlternatives) {
    EXPECT_EQ(IsOneOfAlternatives("GBK", "GBK|UTF-8", "|"), 1);
    EXPECT_EQ(IsOneOfAlternatives("gbk", "GBK|UTF-8", "|"), 0);
    EXPECT_EQ(IsOneOfAlternatives("UTF-8", " UTF-8 |x", "|"), 1);
    EXPECT_EQ(IsOneOfAlternatives("", "a||b", "|"), 0); // empty parts are dropped
    EXPECT_EQ(IsOneOfAlternatives("b", "a,b;c", ",;"), 1);
}

TEST(Charset, ConvertWritesAliasesBack) {
    QByteArray bytes("abc");
    QString from = "UTF8", to = "ANSI";
    ConvertEncoding(bytes, from, to, 0, QString());
    EXPECT_EQ(from, u"UTF-8");
    EXPECT_EQ(to, u"GBK");
    EXPECT_EQ(bytes, QByteArray("abc"));

    QString from2 = "ansi", to2 = "UTF-16";
    QByteArray big5 = Hex("a440");
    ConvertEncoding(big5, from2, to2, 0, QStringLiteral("big5"));
    EXPECT_EQ(from2, u"big5");
    EXPECT_EQ(Utf16BytesToText(big5), u"一");
}

TEST(Charset, ConvertSameNameDropsMarkOnly) {
    struct Case {
        QByteArray in;
        const char* from;
        const char* to;
        int32_t k;
        QByteArray out;
    };
    const Case cases[] = {
        {Hex("efbbbf41"), "utf-8", "UTF-8", 3, "A"},
        {Hex("fffe4100"), "UTF-16", "utf-16", 2, Hex("4100")},
        {Hex("4142"), "GBK", "gbk", 5, QByteArray()},
        {Hex("4142"), "GBK", "gbk", -1, Hex("4142")},
    };
    for (const Case& c : cases) {
        QByteArray b = c.in;
        ConvertEncoding(b, QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.k);
        EXPECT_EQ(b, c.out) << c.from;
    }
    // "UTF-16" and "UTF-16LE" are different names with the same bytes.
    QByteArray b = Hex("fffe41004200");
    ConvertEncoding(b, QStringLiteral("UTF-16"), QStringLiteral("UTF-16LE"), 2);
    EXPECT_EQ(b, Hex("41004200"));
}

TEST(Charset, RoundTripsRealText) {
    const QString chinese = QStringLiteral("微博评论：你好，世界！abc 123");
    const QString traditional = QStringLiteral("繁體中文測試：臺灣");
    const QString japanese = QStringLiteral("日本語のテキスト、カタカナ");
    struct Case {
        QString text;
        const char* charset;
        QByteArray expectedPrefix; // the first bytes of the encoded form
    };
    const Case cases[] = {
        {chinese, "GBK", Hex("cea2b2a9")},        // 微博
        {chinese, "gb2312", Hex("cea2b2a9")},     // through the charset table
        {chinese, "UTF-8", Hex("e5beaee58d9a")},  // 微博
        {chinese, "UTF-16LE", Hex("ae5f5a53")},   // 微博
        {chinese, "UTF-16BE", Hex("5fae535a")},   // 微博
        {traditional, "big5", Hex("c163c5e9")},   // 繁體
        {japanese, "shift_jis", Hex("93fa967b")}, // 日本
        {japanese, "euc-jp", Hex("c6fccbdc")},    // 日本
        {QStringLiteral("Grüße"), "iso-8859-1", Hex("4772fc")},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.charset);
        const QByteArray encoded = Encode(c.text, name);
        EXPECT_TRUE(encoded.startsWith(c.expectedPrefix))
            << c.charset << " " << encoded.toHex().constData();
        EXPECT_EQ(Decode(encoded, name), c.text) << c.charset;
    }
}

TEST(Charset, StatefulCharsetEndsBackInAscii) {
    // ISO-2022-JP shifts into JIS X 0208 for the kanji; the closing shift back to ASCII
    // is only written when the converter is flushed at the end.
    const QString text = QStringLiteral("日本");
    const QByteArray encoded = Encode(text, QStringLiteral("iso-2022-jp"));
    EXPECT_EQ(encoded.toHex(), QByteArray("1b2442467c4b5c1b2842"));
    EXPECT_EQ(Decode(encoded, QStringLiteral("iso-2022-jp")), text);
}

TEST(Charset, InvalidInputIsReplacedNotCut) {
    // GBK: an invalid lead byte in the middle and a lone lead byte at the end.
    QByteArray gbk = Hex("d6d0ff41d6");
    AnsiToUtf16Bytes(gbk);
    const QString text = Utf16BytesToText(gbk);
    EXPECT_TRUE(text.startsWith(u"中")) << qPrintable(text);
    EXPECT_TRUE(text.contains(u'A'));
    EXPECT_TRUE(text.endsWith(QChar(0xFFFD)));

    QByteArray utf8 = Hex("41ff42");
    Utf8BytesToUtf16(utf8);
    EXPECT_EQ(Utf16BytesToText(utf8), QString::fromUtf16(u"A\uFFFDB"));

    // Characters that GBK lacks become "?", and the rest still arrives.
    QByteArray unmappable = TextToUtf16Bytes(QStringLiteral("a😀b"));
    Utf16BytesToAnsi(unmappable);
    EXPECT_EQ(unmappable, QByteArray("a?b"));

    EXPECT_EQ(Decode(Hex("a44041ff"), "big5"), QString::fromUtf16(u"一A\uFFFD"));
    EXPECT_EQ(Encode(QStringLiteral("a中b"), "iso-8859-1"), QByteArray("a?b"));
}

TEST(Charset, UnknownCharsetGivesEmptyBlock) {
    for (const char* name :
         {"x-no-such-charset", "", "utf-8//TRANSLIT", "../../etc/x", "_autodetect"}) {
        QByteArray b("abc");
        ConvertEncoding(b, QString::fromLatin1(name), QStringLiteral("UTF-16"));
        EXPECT_TRUE(b.isEmpty()) << name;
    }
    // The mark length larger than the block leaves nothing to convert, without harm.
    QByteArray b("ab");
    ConvertEncoding(b, QStringLiteral("big5"), QStringLiteral("UTF-8"), 9);
    EXPECT_TRUE(b.isEmpty());
}

TEST(Charset, BuiltInRoutinesStopAtZero) {
    QByteArray u16 = Hex("410000004200");
    Utf16BytesToUtf8(u16);
    EXPECT_EQ(u16, QByteArray("A"));
    QByteArray u8 = Hex("41004200");
    Utf8BytesToUtf16(u8);
    EXPECT_EQ(u8, Hex("4100"));
    QByteArray ansi = Hex("00d6d0");
    AnsiToUtf16Bytes(ansi);
    EXPECT_TRUE(ansi.isEmpty());
    // A lone surrogate becomes U+FFFD in UTF-8.
    QByteArray lone = Hex("3dd84100");
    Utf16BytesToUtf8(lone);
    EXPECT_EQ(lone, Hex("efbfbd41"));
}

TEST(Charset, SwapAndBoms) {
    QByteArray b = Hex("0102030405");
    SwapUtf16Bytes(b);
    EXPECT_EQ(b, Hex("0201040300")); // the odd last byte has no partner
    EXPECT_EQ(EncodingBom("utf-8"), Hex("efbbbf"));
    EXPECT_EQ(EncodingBom("UTF-16"), Hex("fffe"));
    EXPECT_EQ(EncodingBom("UTF-16le"), Hex("fffe"));
    EXPECT_EQ(EncodingBom("UTF-16BE"), Hex("feff"));
    EXPECT_EQ(EncodingBom("GBK"), QByteArray());
}

// The direct decoding must give exactly what the byte conversion gives, for every route.
TEST(Charset, ConvertToTextMatchesTheByteConversion) {
    struct Case {
        const char* hex;
        const char* from;
        int bom;
    } cases[] = {
        {"e4b8ade69687", "UTF-8", 0},
        {"efbbbfe4b8ad41", "UTF-8", 3},
        {"efbbbfe4b8ad41", "UTF-8", 0},
        {"efbbbf", "utf8", 9},
        {"4100e4b8ad", "UTF-8", 0},
        {"41ff42e4b8", "UTF-8", 0},
        {"c0afeda080f4908080", "UTF-8", 0},
        {"f09f9880", "UTF-8", 0},
        {"d6d0cec4", "GBK", 0},
        {"d6d0cec4", "ANSI", 0},
        {"4e2d6587", "UTF-16BE", 0},
        {"fffe2d4e", "UTF-16", 2},
        {"a4a4a4e5", "big5", 0},
        {"41", "no-such-charset", 0},
        {"", "UTF-8", 0},
    };
    for (const Case& c : cases) {
        const QByteArray in = QByteArray::fromHex(c.hex);
        QByteArray bytes = in;
        ConvertEncoding(bytes, QString::fromLatin1(c.from), QStringLiteral("UTF-16"), c.bom);
        const QString expected(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        EXPECT_EQ(ConvertToText(in, QString::fromLatin1(c.from), c.bom), expected)
            << c.hex << " " << c.from;
    }
}

TEST(Charset, OddMarkLengthBeforeUtf16IsReadByBytes) {
    // One byte dropped from the front leaves the units at an odd address; each target
    // reads them whole (the sanitizer build checks the reads themselves).
    const QByteArray units = QByteArray("\x01", 1) + TextToUtf16Bytes(QStringLiteral("中a😀"));
    struct Case {
        const char* to;
        QByteArray expected;
    } cases[] = {
        {"UTF-8", QStringLiteral("中a😀").toUtf8()},
        {"GBK", Hex("d6d0613f")},
        {"UTF-16BE", Hex("4e2d0061d83dde00")},
        {"big5", Hex("a4a4613f")},
    };
    for (const Case& c : cases) {
        QByteArray bytes = units;
        ConvertEncoding(bytes, QStringLiteral("UTF-16"), QString::fromLatin1(c.to), 1);
        EXPECT_EQ(bytes.toHex(), c.expected.toHex()) << c.to;
    }
    for (const char* from : {"UTF-16", "UTF-16LE"})
        EXPECT_EQ(ConvertToText(units, QString::fromLatin1(from), 1), QStringLiteral("中a😀"));
}

TEST(Charset, Utf8DecodingKeepsALeadingByteOrderMark) {
    const QString marked = QChar(0xFEFF) + QStringLiteral("A");
    QByteArray bytes = Hex("efbbbf41");
    Utf8BytesToUtf16(bytes);
    EXPECT_EQ(Utf16BytesToText(bytes), marked);
    EXPECT_EQ(ConvertToText(Hex("efbbbf41"), QStringLiteral("UTF-8")), marked);
    // The mark length given drops the first mark only.
    EXPECT_EQ(ConvertToText(Hex("efbbbfefbbbf41"), QStringLiteral("UTF-8"), 3), marked);
    EXPECT_EQ(Decode(Hex("efbbbf41"), "UTF-8"), marked);
}

// The straight read of well-formed runs hands over to Qt's decoder at the first malformed
// sequence: whatever the mix and wherever it falls against the 16-byte steps, the text is
// Qt's decoding of the whole (each malformed piece one U+FFFD as Qt counts them).
TEST(Charset, Utf8DecodingOfAnyMixIsQtsDecoding) {
    const char* const pieces[] = {
        "a",
        "0123456789abcdef",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\xEF\xBB\xBF",
        "\xED\xA0\x80",
        "\xE0\x80\x80",
        "\xC0\xAF",
        "\xF4\x90\x80\x80",
        "\x80",
        "\xFF",
        "\xE4\xB8",
        "\xF0\x9F",
        "\xDF\xBF",
        "\xEF\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xC2\x80",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = "x"; // a mark at the very front is kept, unlike Qt: tested above
        const int count = int(random() % 48);
        for (int i = 0; i < count; ++i) {
            if (random() % 4 == 0)
                bytes += char(1 + random() % 255); // no zero: the text would end there
            else
                bytes += pieces[random() % std::size(pieces)];
        }
        ASSERT_EQ(ConvertToText(bytes, QStringLiteral("UTF-8")), QString::fromUtf8(bytes))
            << bytes.toHex().constData();
    }
    // A whole page of the service, and each cut of its tail (a sequence cut at the end).
    const QString page = QStringLiteral("{\"text\":\"转发微博 😀 comment é\"}").repeated(40);
    const QByteArray pageBytes = page.toUtf8();
    EXPECT_EQ(ConvertToText(pageBytes, QStringLiteral("UTF-8")), page);
    for (qsizetype cut = 1; cut <= 4; ++cut) {
        const QByteArray cutBytes = pageBytes.chopped(cut);
        EXPECT_EQ(ConvertToText(cutBytes, QStringLiteral("UTF-8")), QString::fromUtf8(cutBytes));
    }
}
