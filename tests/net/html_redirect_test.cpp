/*
 * Tests FindHtmlRedirect and StripHtmlComments. FindHtmlRedirect searches a page for a meta
 * refresh or a script assignment to a location and resolves the target against kBase.
 * StripHtmlComments removes HTML comments in place. The table rows fix which redirects count and
 * which are ignored. The last two tests check that the comment expression is built once and that a
 * large page passes through unchanged.
 */
#include <gtest/gtest.h>

#include <QString>

#include "net/html_redirect.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBase = u"http://h.test/x/y.html"_s;

struct RedirectCase {
    const char* name;
    const char16_t* page;
    const char16_t* expected;
};

class FindHtmlRedirectTable : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(FindHtmlRedirectTable, FindsTarget) {
    const RedirectCase& c = GetParam();
    EXPECT_EQ(FindHtmlRedirect(QString::fromUtf16(c.page), kBase, 0),
              QString::fromUtf16(c.expected));
}

// The rows show these rules. A meta refresh wins over a script wherever the script stands. When a
// head exists, only the head is searched and its noscript content is skipped; without a head the
// whole page, noscript included, is searched. Comments hide redirects. Only the first script is
// read, and a conditional assignment makes the page count as no redirect. A target starting with
// "//" takes https, and a bare "//" is no target.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindHtmlRedirectTable,
    ::testing::Values(
        RedirectCase{
            "meta_single_quotes",
            u"<html><head><meta http-equiv=\"refresh\" content=\"0; URL='/next'\"></head></html>",
            u"http://h.test/next"},
        RedirectCase{"meta_double_quotes",
                     u"<head><meta http-equiv=refresh content='0;URL=\"next.html\"'></head>",
                     u"http://h.test/x/next.html"},
        RedirectCase{"meta_lower_unquoted",
                     u"<head><META HTTP-EQUIV=Refresh CONTENT=\"5;url=/a\"></head>",
                     u"http://h.test/a"},
        RedirectCase{"meta_absolute",
                     u"<head><meta http-equiv=refresh content=\"0;url=https://o.test/p\"></head>",
                     u"https://o.test/p"},
        RedirectCase{"meta_in_comment_ignored",
                     u"<head><!-- <meta http-equiv=refresh content=\"0;url=/c\"> --></head>", u""},
        RedirectCase{
            "meta_in_noscript_of_head_ignored",
            u"<head><noscript><meta http-equiv=refresh content=\"0;url=/n\"></noscript></head>",
            u""},
        RedirectCase{
            "no_head_whole_page_noscript_included",
            u"<body><noscript><meta http-equiv=refresh content=\"0;url=/n\"></noscript></body>",
            u"http://h.test/n"},
        RedirectCase{"meta_without_url_falls_to_script",
                     u"<head><meta http-equiv=refresh "
                     u"content=\"30\"></head><script>location.href='/s';</script>",
                     u"http://h.test/s"},
        RedirectCase{"meta_beats_script",
                     u"<head><script>location.href='/s'</script><meta http-equiv=refresh "
                     u"content=\"0;url=/m\"></head>",
                     u"http://h.test/m"},
        RedirectCase{"script_location_href", u"<script>\nlocation.href = \"/t\";\n</script>",
                     u"http://h.test/t"},
        RedirectCase{"script_window_location", u"<script> window.location='//cdn.test/w'</script>",
                     u"https://cdn.test/w"},
        RedirectCase{"script_top_location", u"<script> top.location=\"../up\"</script>",
                     u"http://h.test/up"},
        RedirectCase{"script_conditional_ignored",
                     u"<script>if (x) location.href='/a'; location.href='/b'</script>", u""},
        RedirectCase{"only_first_script",
                     u"<script>var a=1;</script><script> location.href='/late'</script>", u""},
        RedirectCase{"script_replace_call", u"<script>window.location.replace(\"/b\")</script>",
                     u"http://h.test/b"},
        RedirectCase{"script_target_double_slash", u"<script> location.href=\"//\"</script>", u""},
        RedirectCase{"script_window_location_href_is_other_name",
                     u"<script>window.location.href='/q'</script>", u""},
        RedirectCase{"commented_script_ignored",
                     u"<!--<script> location.href='/a'</script>--><p>x</p>", u""},
        RedirectCase{"plain_page", u"<html><body><p>hello</p></body></html>", u""},
        RedirectCase{"json_body", u"{\"ok\":1,\"data\":[]}", u""}),
    [](const ::testing::TestParamInfo<RedirectCase>& info) {
        return std::string(info.param.name);
    });

// Each comment ends at its own first "-->", so text between two comments survives. An unclosed
// "<!--" is left as it is, and line breaks inside a comment are removed with it.
TEST(StripHtmlComments, RemovesEachCommentUpToItsOwnEnd) {
    const std::pair<QString, QString> cases[] = {
        {u"a<!-- x -->b<!--y-->c"_s, u"abc"_s},
        {u"a<!-- open"_s, u"a<!-- open"_s},
        {u"a<!--\r\nmulti\nline-->b<!---->c"_s, u"abc"_s},
        {u"<!-- A --><P>keep</P>"_s, u"<P>keep</P>"_s},
        {QString(), QString()},
    };
    for (const auto& [in, expected] : cases) {
        QString text = in;
        StripHtmlComments(text);
        EXPECT_EQ(text, expected) << in.toStdString();
    }
    // The count is read after the whole loop, so every call above shared one expression.
    EXPECT_EQ(HtmlCommentRegex.Created(), 1);
}

// A large page must come back whole: a failing expression never empties it.
TEST(StripHtmlComments, LargePageWithoutCommentsIsKept) {
    // Each repeat is 20 UTF-16 units, so the page holds 1,000,000 units and no comment.
    QString page = u"<div>内容 text</div>\r\n"_s.repeated(50000);
    const QString original = page;
    StripHtmlComments(page);
    EXPECT_EQ(page, original);
}

} // namespace
