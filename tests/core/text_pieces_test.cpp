/*
 * Tests the text helpers of core/text_pieces. It covers the first-character and two-character
 * prefix helpers, the marker search TextBetween, the counted and case-optional ReplaceText, and
 * JoinTextArray with its empty-piece, path, trim and separator options. TextBetween reads and
 * writes its position argument, so passing one variable from call to call walks the text
 * occurrence by occurrence.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/text_pieces.h"

TEST(TextPieces, SmallHelpers) {
    // An empty text yields 32, the space code, rather than failing.
    EXPECT_EQ(FirstCharOrSpace(QString()), 32);
    EXPECT_EQ(FirstCharOrSpace(QStringLiteral("中a")), 0x4E2D);

    QString s = QStringLiteral("abc");
    StripTwoCharPrefix(s, QStringLiteral("ab"));
    EXPECT_EQ(s, QStringLiteral("c"));
    s = QStringLiteral("xbc");
    StripTwoCharPrefix(s, QStringLiteral("ab"));
    EXPECT_EQ(s, QStringLiteral("xbc"));
    // With an empty prefix the first two characters go without any match, so "xbc" becomes "c".
    // The next call shows that a one-character text is emptied too.
    StripTwoCharPrefix(s, QString());
    EXPECT_EQ(s, QStringLiteral("c"));
    StripTwoCharPrefix(s, QString());
    EXPECT_EQ(s, QString());

    EXPECT_EQ(FindArrowMark(QStringLiteral("a-b->c")), 3);
    EXPECT_EQ(FindArrowMark(QStringLiteral("a-")), -1);
}

TEST(TextPieces, TextBetweenWalksOccurrences) {
    int32_t p = 0;
    const QString t = QStringLiteral("a[1]b[2]");
    EXPECT_EQ(TextBetween(t, "[", "]", p), u"1");
    // After a hit, p points just past the end marker: "]" sits at 3, so p becomes 4.
    EXPECT_EQ(p, 4);
    QList<int> hits;
    EXPECT_EQ(TextBetween(t, "[", "]", p, 0, 0, &hits), u"2");
    EXPECT_EQ(p, 8);
    EXPECT_EQ(TextBetween(t, "[", "]", p, 0, 0, &hits), u"");
    // A failed search returns empty text and sets p to -2. The list got only the start-marker
    // index of the one hit made with it, 5.
    EXPECT_EQ(p, -2);
    EXPECT_EQ(hits, QList<int>{5});
}

TEST(TextPieces, TextBetweenCases) {
    struct Case {
        const char* text;
        const char* a;
        const char* b;
        int32_t pos;
        int32_t reverse;
        int32_t ignoreCase;
        const char* expected;
        int32_t posAfter;
    };
    const Case cases[] = {
        {"x<b>y</b>", "", "<", 5, 0, 0, "x", 2}, // empty start marker: from the start
        {"abc", "b", "", 0, 0, 0, "c", 3},       // empty end marker: to the end
        {"<>", "<", ">", 0, 1, 0, "", -2},       // reverse needs a character between
        {"<a>", "<", ">", 0, 1, 0, "a", 3},      // reverse finds the last start before
        {"<a><bc>", "<", ">", 3, 1, 0, "bc", 7}, // the start must not lie before p
        {"<a>x>", "<", ">", 3, 1, 0, "", -2},    // ... else the search fails
        {"<TITLE>t</title>", "<title>", "</TITLE>", 0, 0, 1, "t", 16},
        {"<TITLE>t</title>", "<title>", "</TITLE>", 0, 0, 0, "", -2},
        {"[x]", "[", "]", -5, 0, 0, "x", 3}, // a negative position counts as 0
        {"[x]", "[", "]", 9, 0, 0, "", -2},
    };
    // Each case starts from its own pos and checks both the returned text and the position written
    // back.
    for (const Case& c : cases) {
        int32_t p = c.pos;
        EXPECT_EQ(TextBetween(QString::fromLatin1(c.text), QString::fromLatin1(c.a),
                              QString::fromLatin1(c.b), p, c.reverse, c.ignoreCase),
                  QString::fromLatin1(c.expected))
            << c.text << " " << c.a << " " << c.b;
        EXPECT_EQ(p, c.posAfter) << c.text;
    }
}

TEST(TextPieces, ReplaceTextCases) {
    EXPECT_EQ(ReplaceText("a-b-a-b", "a", "X"), u"X-b-X-b");
    EXPECT_EQ(ReplaceText("a-b-a-b", "a", "X", 1), u"a-b-X-b");
    // The fifth argument caps the number of replacements, so only the first two of the four a's
    // become bb.
    EXPECT_EQ(ReplaceText("aaaa", "a", "bb", 0, 2), u"bbbbaa");
    EXPECT_EQ(ReplaceText("aAa", "a", "x"), u"xAx");
    // The last argument turns on case-insensitive matching, and -1 as the count places no cap.
    EXPECT_EQ(ReplaceText("aAa", "a", "x", 0, -1, 1), u"xxx");
    EXPECT_EQ(ReplaceText("abc", "", "x"), u"abc");
    EXPECT_EQ(ReplaceText("aa", "a", "aa"), u"aaaa"); // replacements are not searched again
}

TEST(TextPieces, JoinTextArray) {
    QString sep = ",";
    EXPECT_EQ(JoinTextArray({"a", "", "b"}, sep, 0, 0, 0), u"a,b");
    EXPECT_EQ(JoinTextArray({"a", "", "b"}, sep, 1, 0, 0), u"a,,b");
    EXPECT_EQ(JoinTextArray({}, sep, 1, 0, 0), u"");
    // With the last two flags set, the path loses its folder and extension, and the other piece
    // loses its blanks, U+3000 and U+00A0 included. Each piece is then wrapped in the given marks.
    EXPECT_EQ(JoinTextArray({"/x/one.txt", " \u3000two\u00a0"}, sep, 0, 1, 1, {}, "<", ">"),
              u"<one>,<two>");
    JoinTextArray({"a", "b"}, sep, 1, 0, 0, {";", "|"});
    // Given a list of separators, the call writes one of them back into sep. Either one is
    // accepted, since the test does not fix which.
    EXPECT_TRUE(sep == u";" || sep == u"|");
}
