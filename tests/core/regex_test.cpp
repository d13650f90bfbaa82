/*
 * Tests the regex wrapper: replacement rules, what happens before a pattern is set, how a clone
 * shares the engine and lock, and that a bad or runaway pattern leaves text as it was. Also covers
 * the 4-byte stream and replacing through one object on several threads. Patterns match without
 * regard to case, and ^ and $ work at each line, as the table shows.
 */
#include <gtest/gtest.h>

#include <QString>
#include <thread>
#include <vector>

#include "core/regex.h"

using namespace Qt::StringLiterals;

namespace {

// UTF-16 literals let the Chinese and emoji cases build QStrings without any encoding step.
struct ReplaceCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* text;
    const char16_t* replacement;
    const char16_t* expected;
};

class RegexReplaceTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplaceTable, ReplacesEveryMatch) {
    const ReplaceCase& c = GetParam();
    rg_VelmarZhengZeBiaoDaShiLei re;
    ASSERT_EQ(re.SetPattern(QString::fromUtf16(c.pattern)), 1);
    EXPECT_EQ(re.Replace(QString::fromUtf16(c.text), QString::fromUtf16(c.replacement)),
              QString::fromUtf16(c.expected));
}

// $n, $&, $` and $' insert a group, the whole match, the text before it and the text after it, and
// $$ inserts one dollar. A group that does not exist is kept as literal text. "$10" with one group
// becomes group 1 followed by "0". "b$" matches before a CR LF. An empty match steps over a whole
// surrogate pair, so the emoji is never split.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplaceTable,
    ::testing::Values(
        // Comments across a line break, not greedy: the text between them survives.
        ReplaceCase{"comments", u"<!--[\\s\\S]*?-->", u"a<!-- x\r\ny -->b<!--z-->c", u"", u"abc"},
        ReplaceCase{"ignore_case", u"abc", u"xABCyAbC", u"-", u"x-y-"},
        ReplaceCase{"ignore_case_upper_pattern", u"HREF", u"href Href", u"h", u"h h"},
        ReplaceCase{"multiline_anchor", u"^a", u"a\r\nab\nba", u"X", u"X\r\nXb\nba"},
        ReplaceCase{"dollar_end_of_line", u"b$", u"ab\r\nb", u"!", u"a!\r\n!"},
        ReplaceCase{"groups_swap", u"(\\w+)=(\\w+)", u"k=v;a=b", u"$2=$1", u"v=k;b=a"},
        ReplaceCase{"whole_match", u"b+", u"abbc", u"[$&]", u"a[bb]c"},
        ReplaceCase{"before_after", u"b", u"abc", u"<$`|$'>", u"a<a|c>c"},
        ReplaceCase{"dollar_dollar", u"b", u"abc", u"$$", u"a$c"},
        ReplaceCase{"no_such_group_literal", u"(b)", u"abc", u"$0$2$", u"a$0$2$c"},
        ReplaceCase{"two_digits_fall_back", u"(b)", u"abc", u"$10", u"ab0c"},
        ReplaceCase{"unset_group_empty", u"(x)?b", u"abc", u"[$1]", u"a[]c"},
        ReplaceCase{"empty_matches_advance", u"x*", u"abc", u"-", u"-a-b-c-"},
        ReplaceCase{"empty_match_keeps_pairs", u"", u"a\U0001F600", u"|", u"|a|\U0001F600|"},
        ReplaceCase{"chinese", u"好+", u"很好好的", u"坏", u"很坏的"},
        ReplaceCase{"no_match", u"q", u"abc", u"z", u"abc"},
        ReplaceCase{"empty_text", u"a", u"", u"z", u""}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Before any pattern, Replace returns a null string rather than the input text.
TEST(Regex, ReplaceBeforeAnyPatternGivesEmptyText) {
    rg_VelmarZhengZeBiaoDaShiLei re;
    EXPECT_EQ(re.Created(), 0);
    EXPECT_TRUE(re.Replace(u"abc"_s, u"x"_s).isNull());
}

// The same engine object is reused, and "B" still replaces the lower-case b, so case-blind
// matching carries over to the new pattern.
TEST(Regex, SecondPatternReplacesTheFirstAndKeepsTheEngine) {
    rg_VelmarZhengZeBiaoDaShiLei re;
    re.SetPattern(u"a"_s);
    const auto engine = re.GetFields().RegexObject;
    re.SetPattern(u"B"_s);
    EXPECT_EQ(re.GetFields().RegexObject, engine);
    EXPECT_EQ(re.Replace(u"abAB"_s, u"_"_s), u"a_A_"_s); // still case-blind
}

// The clone shares the source's lock, yet setting its pattern does not change what the source
// replaces. After Reset the source has its own lock and Created 0, while the clone keeps working.
TEST(Regex, CloneSharesEngineAndLock) {
    rg_VelmarZhengZeBiaoDaShiLei source;
    source.SetPattern(u"a"_s);
    rg_VelmarZhengZeBiaoDaShiLei clone = source.Clone();
    EXPECT_TRUE(clone.GetFields().Lock.SharesWith(source.GetFields().Lock));
    clone.SetPattern(u"c"_s);
    EXPECT_EQ(source.Replace(u"abc"_s, u"-"_s), u"ab-"_s);
    EXPECT_TRUE(source.IsEqual(source));
    EXPECT_FALSE(source.IsEqual(clone));

    source.Reset();
    EXPECT_EQ(source.Created(), 0);
    EXPECT_FALSE(source.GetFields().Lock.SharesWith(clone.GetFields().Lock));
    EXPECT_EQ(clone.Replace(u"abc"_s, u"-"_s), u"ab-"_s);
}

// A failing expression must never wipe the caller's text.
TEST(Regex, FailureLeavesTextUnchanged) {
    rg_VelmarZhengZeBiaoDaShiLei bad;
    // SetPattern returns 1 even for this broken pattern; only PatternValid tells that it failed.
    EXPECT_EQ(bad.SetPattern(u"(unclosed"_s), 1);
    EXPECT_FALSE(bad.PatternValid());
    EXPECT_EQ(bad.Replace(u"keep (unclosed me"_s, u""_s), u"keep (unclosed me"_s);

    // Catastrophic backtracking hits the match limit instead of running for ages; the
    // "|b" branch would otherwise replace the last letter.
    rg_VelmarZhengZeBiaoDaShiLei slow;
    slow.SetPattern(u"(a+)+$|b"_s);
    EXPECT_EQ(slow.Replace(u"aab"_s, u"x"_s), u"aax"_s);
    const QString text = QString(40, u'a') + u"b"_s;
    EXPECT_EQ(slow.Replace(text, u"x"_s), text);
}

// Only the Created flag is streamed, as 4 bytes; two bytes are too few and give status -3.
TEST(Regex, StreamHoldsCreatedOnly) {
    rg_VelmarZhengZeBiaoDaShiLei re;
    re.SetPattern(u"a"_s);
    CObjectStream out;
    re.SaveToStream(out);
    EXPECT_EQ(out.Bytes().size(), 4);

    CObjectStream in(out.Bytes());
    rg_VelmarZhengZeBiaoDaShiLei loaded;
    loaded.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(loaded.Created(), 1);
    // A loaded object has no engine yet; setting a pattern must still give one.
    loaded.SetPattern(u"a"_s);
    EXPECT_EQ(loaded.Replace(u"ba"_s, u"c"_s), u"bc"_s);

    CObjectStream shortIn(QByteArray(2, '\1'));
    loaded.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);
}

// Four threads each make 50 replacements through one shared object and count the results that
// match; the HTML comments, including one that spans a line break, must be removed every time.
TEST(Regex, SharedObjectReplacesOnSeveralThreads) {
    rg_VelmarZhengZeBiaoDaShiLei re;
    re.SetPattern(u"<!--[\\s\\S]*?-->"_s);
    const QString page = u"x<!--1-->y<!--\n2-->z"_s.repeated(200);
    const QString expected = u"xyz"_s.repeated(200);
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                ok[size_t(t)] += re.Replace(page, QString()) == expected;
        });
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 50);
}

} // namespace
