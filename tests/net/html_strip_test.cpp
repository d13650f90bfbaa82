/*
 * Tests StripHtmlTags and ExtractTagName. StripHtmlTags edits its text in place. It first removes
 * whole elements named in the element list, then strips tags: every tag when the strip list is
 * empty, none when it is "-1", otherwise only the named tags, minus any named in the keep list.
 * Each run of adjacent removed tags becomes one copy of the replacement text.
 */
#include <gtest/gtest.h>

#include <QString>

#include "net/html_strip.h"

using namespace Qt::StringLiterals;

namespace {

// The list arguments are comma-separated; an empty strip list means all tags.
struct StripCase {
    const char* name;
    const char16_t* text;
    const char16_t* strip;
    const char16_t* keep;
    const char16_t* elements;
    const char16_t* replacement;
    const char16_t* expected;
};

class StripHtmlTagsTable : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripHtmlTagsTable, Strips) {
    const StripCase& c = GetParam();
    QString text = QString::fromUtf16(c.text);
    StripHtmlTags(text, QString::fromUtf16(c.strip), QString::fromUtf16(c.keep),
                  QString::fromUtf16(c.elements), QString::fromUtf16(c.replacement), 0);
    EXPECT_EQ(text, QString::fromUtf16(c.expected));
}

// The rows show these rules. A "<" with no later ">" stays as text. Otherwise it opens a tag that
// runs to the first ">": in "a < b <i>x</i> c", the span "< b <i>" goes, leaving "a x c". Strip
// names are compared as given, so "IMG" never matches. An element runs to its first closing tag,
// and element names match by prefix. Overlapping elements are removed as one span.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripHtmlTagsTable,
    ::testing::Values(
        // The collector's call: every tag goes, the text between tags stays.
        StripCase{"comment_text", u"回复<a href=/n/abc>abc</a>:好<img alt=[笑] src=face.png />",
                  u"", u"", u"", u"", u"回复abc:好"},
        StripCase{"references_kept", u"x &lt; y&nbsp;z", u"", u"", u"", u"", u"x &lt; y&nbsp;z"},
        StripCase{"stray_lt_alone", u"a < b", u"", u"", u"", u"", u"a < b"},
        StripCase{"stray_lt_runs_to_first_gt", u"a < b <i>x</i> c", u"", u"", u"", u"", u"a x c"},
        StripCase{"stray_gt_stays", u"a > b<i>", u"", u"", u"", u"", u"a > b"},
        StripCase{"inner_tag_extends", u"<a <b> c> d", u"", u"", u"", u"", u" d"},
        StripCase{"inner_tag_no_more_gt", u"<a <b> c", u"", u"", u"", u"", u" c"},
        StripCase{"adjacent_one_replacement", u"<b><i>x</i></b>", u"", u"", u"", u"|", u"|x|"},
        StripCase{"strip_list_only_named", u"a<img src=x>b<br>c", u"img", u"", u"", u"",
                  u"ab<br>c"},
        StripCase{"strip_list_upper_never_matches", u"a<IMG src=x>b", u"IMG", u"", u"", u"",
                  u"a<IMG src=x>b"},
        StripCase{"strip_list_blank_entries", u"a<b>c", u" , ", u"", u"", u"", u"a<b>c"},
        StripCase{"keep_list", u"<p>a<br/>b<br>c</p><i>d</i>", u"", u"br,p", u"", u"",
                  u"<p>a<br/>b<br>c</p>d"},
        StripCase{"elements_then_no_tags", u"a<script>1</script>b<script>2", u"-1", u"", u"script",
                  u"", u"ab<script>2"},
        StripCase{"elements_then_all_tags", u"a<script>1</script>b<script>2", u"", u"", u"script",
                  u"", u"ab2"},
        StripCase{"nested_elements_first_close", u"<div><div>x</div>y</div>z", u"-1", u"", u"div",
                  u"", u"y</div>z"},
        StripCase{"element_prefix_matches_longer_names", u"a<span>x</s>b", u"-1", u"", u"s", u"",
                  u"ab"},
        StripCase{"element_overlaps_merge", u"<i><b>x</i>y</b>z", u"-1", u"", u"i,b", u"#", u"#z"},
        StripCase{"nothing_to_do", u"<b>x</b>", u"-1", u"", u"", u"", u"<b>x</b>"},
        StripCase{"empty_text", u"", u"", u"", u"", u"", u""}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// ExtractTagName drops the "<", any leading "/", and everything from the first space, "/" or line
// break onward, then the closing ">". A tab does not cut the name, a space right after "<" leaves
// nothing, and text without "<" is unchanged.
TEST(ExtractTagName, ReducesTagTextToName) {
    const std::pair<QString, QString> cases[] = {
        {u"</a>"_s, u"a"_s},
        {u"<br/>"_s, u"br"_s},
        {u"<img alt=x>"_s, u"img"_s},
        {u"< b>"_s, u""_s},
        {u"<!-- note -->"_s, u"!--"_s},
        {u"<a\thref=x>"_s, u"a\thref=x"_s},
        {u"<a<b> c>"_s, u"a<b>"_s},
        {u"<p\r\nclass=x>"_s, u"p"_s},
        {u"plain"_s, u"plain"_s},
    };
    for (const auto& [in, expected] : cases) {
        QString text = in;
        ExtractTagName(text);
        EXPECT_EQ(text, expected) << in.toStdString();
    }
}

} // namespace
