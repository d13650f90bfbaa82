#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/template_fill.h"

namespace {

// FillTemplate over the keys text and the values text, separated by "|".
QString FillText(const QString& tmpl, const QString& keys, const QString& values) {
    QString text = tmpl;
    FillTemplate(text, keys, values, 1, -1, QStringLiteral("|"), 0);
    return text;
}

// FillTemplate over arrays.
QString FillArrays(const QString& tmpl, const QStringList& keys, const QStringList& values,
                   const QString* title = nullptr, const QString& exclusion = QString()) {
    QString text = tmpl, out;
    FillTemplate(text, QString(), QString(), 1, -1, QStringLiteral("|"), 0, &out, &keys, &values,
                 title, 1, exclusion);
    EXPECT_EQ(text, tmpl); // with an output text the template stays as it was
    return out;
}

} // namespace

TEST(TemplateFill, Cases) {
    struct Case {
        const char16_t* tmpl;
        const char16_t* keys;
        const char16_t* values;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"#ID#-#id#-#Id#", u"#ID#", u"7", u"7-7-7"},     // ASCII case folded
        {u"#昵称#-#昵稱#", u"#昵称#", u"N", u"N-#昵稱#"}, // Chinese keys match exactly
        {u"ab", u"ab|b", u"X|Y", u"X"},                   // an inner hit goes
        {u"abcd", u"a|abc", u"X|Y", u"Yd"},               // the longer hit at one start
        {u"abcdef", u"abc|bcde", u"X|Y", u"aYf"},         // a longer overlap replaces
        {u"abc", u"ab|bc", u"X|Y", u"Xc"},                // equal overlap: the first stays
        {u"aaaa", u"aa", u"X", u"XX"},                    // overlapping hits of one key
        {u"#A# #B#", u"#A#|#B#", u"#B#|z", u"#B# z"},     // values are never searched again
        {u"1 2 3", u"1|2|3", u"a|b", u"a b "},            // missing values are empty
        {u"1 2 3", u"1|2|3", u"a|b|c|d", u"a b c"},       // surplus values are dropped
        {u"1 2 3", u"1|2|3", u"a|x|y|b", u"a x y"},       // a value with "|" shifts the rest
        {u"none here", u"#ID#", u"7", u"none here"},
        {u"", u"#ID#", u"7", u""},
        {u"a|b", u"", u"x", u"a|b"},    // no keys
        {u"a||b", u"|", u"-", u"a||b"}, // empty keys find nothing
    };
    // Short templates and long ones are searched by different routes; a tail that holds
    // no key character must simply come through behind the same result.
    const QString longTail(600, u'~');
    for (const QString& tail : {QString(), longTail}) {
        for (const Case& c : cases) {
            EXPECT_EQ(FillText(QString::fromUtf16(c.tmpl) + tail, QString::fromUtf16(c.keys),
                               QString::fromUtf16(c.values)),
                      QString::fromUtf16(c.expected) + tail)
                << qPrintable(QString::fromUtf16(c.tmpl)) << " / "
                << qPrintable(QString::fromUtf16(c.keys)) << " tail " << tail.size();
        }
    }
}

TEST(TemplateFill, ArraysTitleAndExclusion) {
    const QString tmpl = QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#");
    const QStringList keys = {"#昵称#", "#ID#", "#评论#", "#时间#", "#日期#", "#主页#"};
    // A value holding the separator stays whole in an array.
    EXPECT_EQ(FillArrays(tmpl, keys, {"名|字", "42", "好", "12:00:00", "2024/01/02", "u"}),
              u"[2024/01/02 12:00:00] @名|字(42) : 好");
    // An empty values array removes every key occurrence.
    EXPECT_EQ(FillArrays(tmpl, keys, {}), u"[ ] @() : ");

    const QString title = "T";
    EXPECT_EQ(FillArrays("<k>", {"<k>"}, {"[标题]-[标题]"}, &title), u"T-T");
    const QString emptyTitle;
    EXPECT_EQ(FillArrays("<k>", {"<k>"}, {"[标题]"}, &emptyTitle), u"");
    EXPECT_EQ(FillArrays("<k>", {"<k>"}, {"[标题]-[标题]"}), u"[标题]-[标题]");

    EXPECT_EQ(FillArrays("#ID# #X#", {"#ID#", "#X#"}, {"1", "2"}, nullptr, " #ID# |"), u"#ID# 2");
    EXPECT_EQ(FillArrays("#ID# #X#", {"#ID#", "#X#"}, {"1", "2"}, nullptr, "#id#"), u"1 2");

    // The result is appended to the output text.
    QString text = "#a#", out = "keep:";
    const QStringList k = {"#a#"}, v = {"1"};
    FillTemplate(text, QString(), QString(), 1, -1, "|", 0, &out, &k, &v);
    EXPECT_EQ(out, u"keep:1");
}

TEST(TemplateFill, FromHitsSortsAndClears) {
    QString text = "abcdef";
    QList<int> pos = {3, 0}, len = {2, 1}, key = {1, 0};
    FillTemplateFromHits(text, nullptr, 0, {"X", "Y"}, pos, len, key, nullptr, 1);
    EXPECT_EQ(text, u"XbcYf");
    EXPECT_TRUE(pos.isEmpty() && len.isEmpty() && key.isEmpty());
}

TEST(TemplateFill, PumpsBeforeEachKeyAndSurvivesReentry) {
    // A handler that runs during the fill fills another template and changes the caller's
    // template text; the outer fill still works on the text it was given.
    QString text = "#a# #b# #c#";
    QString inner;
    int pumped = 0;
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, [&] {
            ++pumped;
            inner = FillText("#a#", "#a#", "in");
            text = "changed";
        });
    }
    FillTemplate(text, "#a#|#b#|#c#", "1|2|3", 1, -1, "|", 0);
    EXPECT_EQ(pumped, 3);
    EXPECT_EQ(inner, u"in");
    EXPECT_EQ(text, u"1 2 3");
}

TEST(TextIndex, BuildAndFind) {
    rg_VelmarKuaiSuXinZhaoWenBenLei index;
    index.Build(u"");
    EXPECT_EQ(index.TextIndexLength, 0);
    EXPECT_EQ(index.TextIndexFlagIgnoreCase, 1);
    EXPECT_EQ(index.ListCount(), 1); // the placeholder only

    index.Build(u"abAB中");
    EXPECT_EQ(index.TextIndexLength, 5);
    EXPECT_EQ(index.ListCount(), 4);
    EXPECT_EQ(index.Slot(u'A'), 0);
    EXPECT_EQ(index.List(index.Slot(u'a')), (QList<int>{0, 2}));
    EXPECT_EQ(index.List(index.Slot(u'中')), (QList<int>{4}));

    index.Build(u"abab");
    struct Case {
        const char16_t* key;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {
        {u"", 0, -1},    {u"ab", 3, -1},   {u"ab", 1, 2},  {u"AB", 0, 0}, {u"ba", 0, 1},
        {u"abab", 0, 0}, {u"abab", 1, -1}, {u"ab", -5, 0}, {u"x", 0, -1}, {u"bb", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.Find(c.key, c.start), c.expected) << c.start;
    // A rebuild forgets the earlier text.
    index.Build(u"zz");
    EXPECT_EQ(index.Find(u"a", 0), -1);
    EXPECT_EQ(index.Slot(u'a'), 0);
    EXPECT_EQ(index.Find(u"z", 1), 1);
}

TEST(TextIndex, FindAgreesWithPlainSearch) {
    const QString text = QStringLiteral("aAbaBaabAaaBBab中文ab中");
    rg_VelmarKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    const QString lower = text.toLower();
    for (const QString key : {"a", "ab", "aab", "ba", "abab", "b中", "中文ab", "bb", "aaa"}) {
        for (int start = 0; start <= text.size() + 1; ++start)
            EXPECT_EQ(index.Find(key, start), lower.indexOf(key.toLower(), start))
                << qPrintable(key) << start;
    }
}

TEST(TextIndex, CopyResetEqualityAndStream) {
    rg_VelmarKuaiSuXinZhaoWenBenLei a;
    a.Build(u"hello");
    rg_VelmarKuaiSuXinZhaoWenBenLei b = a.Clone();
    EXPECT_EQ(b.Find(u"llo", 0), 2);
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b)); // distinct indexes never compare equal

    CObjectStream out;
    a.SaveToStream(out);
    CObjectStream in(out.Bytes());
    rg_VelmarKuaiSuXinZhaoWenBenLei c;
    c.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(c.TextIndexLength, 5);
    EXPECT_EQ(c.Find(u"LO", 0), 3);

    CObjectStream shortIn(out.Bytes().left(out.Bytes().size() - 2));
    c.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);
    EXPECT_EQ(c.Find(u"h", 0), -1); // a damaged stream leaves an empty index

    a.Reset();
    EXPECT_EQ(a.TextIndexLength, 0);
    EXPECT_EQ(a.TextIndexFlagIgnoreCase, 0);
    EXPECT_EQ(a.ListCount(), 0);
    EXPECT_EQ(a.Find(u"h", 0), -1);
}

TEST(TemplateFill, MatchAnyAlternative) {
    EXPECT_TRUE(MatchAnyAlternative("x IF (y)", "if(|if (", 0, 0, QString(), "|"));
    EXPECT_FALSE(MatchAnyAlternative("x IF(y)", "  |while", 0, 0, QString(), "|"));
    EXPECT_TRUE(MatchAnyAlternative("Div", "span,DIV", 0, 2, QString(), ","));
    EXPECT_FALSE(MatchAnyAlternative("Divs", "span,DIV", 0, 2, QString(), ","));
    EXPECT_TRUE(MatchAnyAlternative("a.PNG", "a", 0, 2, ".jpg|.png", "|"));
    EXPECT_FALSE(MatchAnyAlternative("a", "a", 0, 2, ".jpg|.png", "|")); // bare ones are gone
    EXPECT_TRUE(MatchAnyAlternative("a", "a", 0, 2, ".jpg|", "|"));      // unless a suffix is empty
}
