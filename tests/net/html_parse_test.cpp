/*
 * Tests the HTML query helpers on a parser object and on free functions. In index mode,
 * QueryElements returns the text of one matching element. With index -1 it collects instead: it
 * returns the count as text and records each match, which MatchCount, GetMatchText and GetFields
 * then read back. A query is a tag name, optionally followed by comma-separated conditions of the
 * form key or key=value, or it is the text of a whole tag. QueryAll, RemoveElements,
 * ReadNamedValue and ReadTagAttributes each build on the same matching rules.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include "net/html_parse.h"

using namespace Qt::StringLiterals;

namespace {

// One table row: name becomes the generated test's name, index picks the nth match in page order,
// and expected is that element's text, or empty when there is no such match.
struct QueryCase {
    const char* name;
    const char16_t* page;
    const char16_t* query;
    int index;
    const char16_t* expected;
};

class QueryElementsTable : public ::testing::TestWithParam<QueryCase> {};

// Matches are numbered by where their opening tag starts, so an outer element comes before the
// elements it holds. In nested_inner the outer div starts at 0 and the inner one at 5, so index 1
// gives "<div>x</div>".
TEST_P(QueryElementsTable, ReturnsIndexedElement) {
    const QueryCase& c = GetParam();
    rg_VelmarWangYeJieXiLei parser;
    EXPECT_EQ(
        parser.QueryElements(QString::fromUtf16(c.page), QString::fromUtf16(c.query), c.index),
        QString::fromUtf16(c.expected));
}

// The rows show these rules. Tag names match in any case and only as whole names: "b" skips
// "<br>", "<body>" and "<b2>", but takes "<b-x>", which then runs to "</b>". Class conditions
// compare whole words. Several conditions match if any one holds. An empty name matches any tag.
// An element with no closing tag is just its opening tag, and a tag with no ">" yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryElementsTable,
    ::testing::Values(
        QueryCase{"nested_inner", u"<div><div>x</div>y</div>", u"div", 1, u"<div>x</div>"},
        QueryCase{"nested_outer", u"<div><div>x</div>y</div>z", u"div", 0,
                  u"<div><div>x</div>y</div>"},
        QueryCase{"prefix_not_longer_name", u"<br><body><B>x</B>", u"b", 0, u"<B>x</B>"},
        QueryCase{"prefix_not_digit", u"<b2>q</b2><b-x>y</b>", u"b", 0, u"<b-x>y</b>"},
        QueryCase{"past_last", u"<b>x</b>", u"b", 1, u""},
        QueryCase{"meta_refresh_any_case", u"<p><META HTTP-EQUIV=Refresh CONTENT=0;url=/x>",
                  u"meta,http-equiv=refresh", 0, u"<META HTTP-EQUIV=Refresh CONTENT=0;url=/x>"},
        QueryCase{"class_word", u"<a class=xy>1</a><a class=\"y x\">2</a>", u"a,class=x", 0,
                  u"<a class=\"y x\">2</a>"},
        QueryCase{"class_word_only_whole", u"<a class=xy>1</a>", u"a,class=x", 0, u""},
        QueryCase{"any_condition", u"<img src=1><img title=b>", u"img,alt=a,title=b", 0,
                  u"<img title=b>"},
        QueryCase{"any_tag_by_id", u"<p>a</p><span id=z>s<span>t</span></span>", u",id=z", 0,
                  u"<span id=z>s<span>t</span></span>"},
        QueryCase{"condition_key_only", u"<input><input hidden=1>", u"input,hidden", 0,
                  u"<input hidden=1>"},
        QueryCase{"self_closing", u"<br/>text", u"br", 0, u"<br/>"},
        QueryCase{"no_closing_tag", u"<p>a<p>b", u"p", 0, u"<p>"},
        QueryCase{"no_gt", u"<p a", u"p", 0, u""},
        QueryCase{"tag_text_query", u"<a id=k>1</a><a id=m>2</a>", u"<A ID=m>", 0,
                  u"<a id=m>2</a>"},
        QueryCase{"empty_page", u"", u"div", 0, u""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Index -1 selects collecting mode, whose return value is the count as a string rather than an
// element.
TEST(HtmlParse, CollectingQueryRecordsEveryNestedElement) {
    rg_VelmarWangYeJieXiLei parser;
    const QString page = u"<div><div>x</div>y</div>"_s;
    EXPECT_EQ(parser.QueryElements(page, u"div"_s, -1), u"2"_s);
    ASSERT_EQ(parser.MatchCount(), 2);
    EXPECT_EQ(parser.GetMatchText(0), page);
    EXPECT_EQ(parser.GetMatchText(1), u"<div>x</div>"_s);
    // The inner "<" is the 6th UTF-16 unit, at unit index 5. At two bytes per unit that gives byte
    // offset 10.
    EXPECT_EQ(parser.GetFields().Matches[1].f.Start, 10); // byte offset of the inner "<"
    // Indexes outside 0..MatchCount()-1 give a null QString rather than failing.
    EXPECT_EQ(parser.GetMatchText(2), QString());
    EXPECT_EQ(parser.GetMatchText(-1), QString());

    // An index query leaves the recorded matches and their page alone.
    EXPECT_EQ(parser.QueryElements(u"<i>q</i>"_s, u"i"_s, 0), u"<i>q</i>"_s);
    // The matches still point into the first page, because the index query above recorded nothing.
    EXPECT_EQ(parser.GetMatchText(1), u"<div>x</div>"_s);

    // Append keeps earlier matches; without it they go. Each call returns its own count.
    EXPECT_EQ(parser.QueryElements(u"<i>q</i>"_s, u"i"_s, -1, true), u"1"_s);
    // The append flag adds the new match to the two kept ones, giving 3.
    EXPECT_EQ(parser.MatchCount(), 3);
    EXPECT_EQ(parser.QueryElements(u"<i>q</i>"_s, u"u"_s, -1), u"0"_s);
    // Without append, even a query that finds nothing clears the earlier matches.
    EXPECT_EQ(parser.MatchCount(), 0);
}

// An empty query matches any opening tag, but "</b>" and "</p>" are not counted, so the result is
// 2 rather than 4.
TEST(HtmlParse, AnyTagQuerySkipsClosingTags) {
    rg_VelmarWangYeJieXiLei parser;
    EXPECT_EQ(parser.QueryElements(u"<p><b>x</b></p>"_s, QString(), -1), u"2"_s);
    EXPECT_EQ(parser.GetMatchText(0), u"<p><b>x</b></p>"_s);
    EXPECT_EQ(parser.GetMatchText(1), u"<b>x</b>"_s);
}

// Alternatives are split at "|" and the results are merged by position in the page: div at 0, p at
// 12, div at 20. They are not grouped by alternative.
TEST(HtmlParse, QueryAllCountsAlternativesInPageOrder) {
    rg_VelmarWangYeJieXiLei parser;
    const QString page = u"<div>1</div><p>2</p><div>3</div>"_s;
    EXPECT_EQ(parser.QueryAll(page, u"p | div"_s), 3);
    ASSERT_EQ(parser.MatchCount(), 3);
    EXPECT_EQ(parser.GetMatchText(0), u"<div>1</div>"_s);
    EXPECT_EQ(parser.GetMatchText(1), u"<p>2</p>"_s);
    EXPECT_EQ(parser.GetMatchText(2), u"<div>3</div>"_s);
}

// The third argument lists class words, separated by "|", that protect an element from removal. An
// empty list protects none.
TEST(HtmlParse, RemoveElements) {
    rg_VelmarWangYeJieXiLei parser;
    QString page = u"a<noscript>b</noscript>c"_s;
    parser.RemoveElements(page, u"noscript"_s, QString());
    EXPECT_EQ(page, u"ac"_s);

    page = u"a<noscript class=KEEP>b</noscript>c<noscript>d</noscript>e"_s;
    parser.RemoveElements(page, u"noscript"_s, u"none|keep"_s);
    // "keep" protects class=KEEP, so class words are compared without regard to case.
    EXPECT_EQ(page, u"a<noscript class=KEEP>b</noscript>ce"_s);

    // Outer elements go first; the nested ones went with them.
    page = u"x<div>1<div>2</div></div>y<p>3</p>z"_s;
    parser.RemoveElements(page, u"div|p"_s, QString());
    EXPECT_EQ(page, u"xyz"_s);
}

// The rows show that spaces around "=" are allowed and that either kind of quote works. An
// unquoted trailing "/" is dropped, an unclosed quote runs to the end of the text, and names match
// in any case. A name with other text joined in front, such as "window.", does not count.
TEST(HtmlParse, ReadNamedValue) {
    const struct {
        QString text, name, expected;
    } cases[] = {
        {u"<meta http-equiv=\"refresh\" content = \"0; URL=/x\">"_s, u"content"_s, u"0; URL=/x"_s},
        {u"<a href=/x/>"_s, u"href"_s, u"/x"_s},
        {u"<a  hidden id=k>"_s, u"id"_s, u"k"_s},
        {u"<a ID='v w'>"_s, u"id"_s, u"v w"_s},
        {u"<a title=\"unclosed"_s, u"title"_s, u"unclosed"_s},
        {u"<a href=x>"_s, u"id"_s, QString()},
        {u"<script>location.href='/a';</script>"_s, u"location.href"_s, u"/a"_s},
        {u"<script>\nlocation.href=/b"_s, u"location.href"_s, u"/b"_s},
        {u"<script>window.location.href='/c'"_s, u"location.href"_s, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadNamedValue(c.text, c.name), c.expected) << c.text.toStdString();
}

// Each word of a value becomes its own pair with the attribute's lower-cased key, so class "Y  X"
// becomes two pairs.
TEST(HtmlParse, TagAttributesBecomeLowerCasedWordPairs) {
    HtmlKeyValueList pairs;
    ReadTagAttributes(u"<a Class=\"Y  X\" hidden href=/p>"_s, QString(), pairs);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].Key, u"class"_s);
    EXPECT_EQ(pairs[0].Value, u"y"_s);
    EXPECT_EQ(pairs[1].Value, u"x"_s);
    EXPECT_EQ(pairs[2].Key, u"href"_s); // the valueless "hidden" before it is dropped
    EXPECT_EQ(pairs[2].Value, u"/p"_s);
}

// The queued lambda can only run if the query processes the application's pending events while it
// works.
TEST(HtmlParse, QueriesPumpPendingEvents) {
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    rg_VelmarWangYeJieXiLei parser;
    parser.QueryElements(u"<p>x</p>"_s, u"p"_s, -1);
    EXPECT_TRUE(ran);
}

} // namespace
