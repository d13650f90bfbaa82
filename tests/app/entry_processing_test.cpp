// Entry values, the line fill, number reading, the collected-line set and the output file.
#include <gtest/gtest.h>

#include <QFile>
#include <climits>
#include <cmath>
#include <limits>

#include "app/entry_processing.h"
#include "app/output_writer.h"
#include "core/hash_text.h"
#include "core/json.h"
#include "core/text_values.h"
#include "support/output_files.h"
#include "support/samples.h"
#include "support/temp_dir.h"

namespace {

// Origin that ReadEntryValues puts in front of a profile path, so every expected home page is
// built from it.
const QString kOrigin = QStringLiteral("https://example.test");

// Parses the reply text and reads the entry at index (the first by default), so each case states
// only its JSON.
EntryValues EntryOf(const QString& json, int index = 0) {
    rg_VelmarJSONLei doc;
    doc.ParseText(json);
    return ReadEntryValues(doc, index, kOrigin);
}

// The comment keeps the text of the link ("@某人") but drops the image and anchor tags; a +0800
// stamp splits into a slash-separated date and an unchanged time.
TEST(EntryValues, ReadsEveryFieldOfARealEntry) {
    const EntryValues v = EntryOf(QStringLiteral(
        R"({"data":[{"created_at":"Fri Jun 14 20:19:51 +0800 2024","text":"你是觉得？<img alt=\"[doge]\" src=\"https://x/y.png\" /><a href=\"/n/x\">@某人</a>",)"
        R"("user":{"id":7699018096,"screen_name":"笙兮97906","profile_url":"/u/7699018096"}}]})"));
    EXPECT_EQ(v.nickname, QStringLiteral("笙兮97906"));
    EXPECT_EQ(v.userId, QStringLiteral("7699018096"));
    EXPECT_EQ(v.comment, QStringLiteral("你是觉得？@某人"));
    EXPECT_EQ(v.date, QStringLiteral("2024/06/14"));
    EXPECT_EQ(v.time, QStringLiteral("20:19:51"));
    EXPECT_EQ(v.homePage, kOrigin + QStringLiteral("/u/7699018096"));
}

TEST(EntryValues, FallbacksAndRawValues) {
    // name over screen_name; text_raw when text is empty; escapes kept as written; a
    // profile path without "/" gets one; a stamp converted to UTC+8.
    EntryValues v = EntryOf(
        QStringLiteral(
            R"({"data":[{},{"text":"","text_raw":"a\nb","created_at":"Sat Apr 08 02:11:12 +0000 2023",)"
            R"("user":{"name":"N","screen_name":"S","id":"5","profile_url":"u/5"}}]})"),
        1);
    EXPECT_EQ(v.nickname, QStringLiteral("N"));
    // The JSON escape is compared as a backslash followed by n: text_raw is not unescaped.
    EXPECT_EQ(v.comment, QStringLiteral("a\\nb"));
    EXPECT_EQ(v.homePage, kOrigin + QStringLiteral("/u/5"));
    // 02:11:12 at +0000 plus eight hours gives 10:11:12 on the same day.
    EXPECT_EQ(v.date + ' ' + v.time, QStringLiteral("2023/04/08 10:11:12"));

    // A missing entry: every value empty, the home page the bare "/u/" address.
    v = EntryOf(QStringLiteral(R"({"data":[{"created_at":"Sat Apr 08 10:11:12"}]})"));
    // The stamp has neither zone nor year, and it yields no date or time at all rather than a
    // partial one.
    EXPECT_TRUE(v.nickname.isEmpty() && v.userId.isEmpty() && v.comment.isEmpty());
    EXPECT_TRUE(v.date.isEmpty() && v.time.isEmpty());
    EXPECT_EQ(v.homePage, kOrigin + QStringLiteral("/u/"));
}

// Every entry of real replies reads as its full "data[j]." paths read, also where a key
// repeats (the first one counts) and where the entry is missing.
TEST(EntryValues, SameAsTheFullPaths) {
    QStringList replies;
    for (const char* name : {"buildComments-1.json", "buildComments-2.json"})
        replies << QString::fromUtf8(testsupport::ReadSample(QString::fromLatin1(name)));
    replies << QStringLiteral(
                   R"({"data":[{"user":{"id":1},"user":{"id":2},"text":"","text":"t"}]})")
            << QStringLiteral(R"([{"user":{"name":"top-level array"}}])");
    for (const QString& reply : replies) {
        rg_VelmarJSONLei doc;
        doc.ParseText(reply);
        // entries counts the children of the data node for this reply.
        const int entries = doc.GetNodeByPath(QStringLiteral("data")).ChildCount();
        // j runs one past the last entry, so data[entries] checks the missing-entry case against
        // paths that read empty.
        for (int j = 0; j <= entries; ++j) {
            const QString e = QStringLiteral("data[") + QString::number(j) + QStringLiteral("].");
            const auto text = [&](const char* path) {
                return doc.GetTextByPath(e + QLatin1String(path));
            };
            const EntryValues v = ReadEntryValues(doc, j, kOrigin);
            // Same fallback as ReadEntryValues: the name, or the screen name when the name is
            // empty.
            QString nickname = text("user.name");
            if (nickname.isEmpty()) nickname = text("user.screen_name");
            EXPECT_EQ(v.nickname, nickname) << j;
            EXPECT_EQ(v.userId, text("user.id")) << j;
            const QString profile = text("user.profile_url");
            // With no profile_url the expected page is origin + "/u/" + id; an empty id gives the
            // bare "/u/" form.
            EXPECT_EQ(v.homePage, profile.isEmpty()
                                      ? kOrigin + QStringLiteral("/u/") + text("user.id")
                                      : kOrigin + profile)
                << j;
            // Only emptiness is compared for comment and date, because ReadEntryValues strips
            // markup and reformats the stamp, which the raw path texts don't.
            EXPECT_EQ(v.comment.isEmpty(), text("text").isEmpty() && text("text_raw").isEmpty())
                << j;
            EXPECT_EQ(v.date.isEmpty(), text("created_at").isEmpty()) << j;
        }
    }
    rg_VelmarJSONLei doc;
    doc.ParseText(replies[2]);
    // The reply repeats "user" and "text": the first user (id 1) counts, and the first, empty
    // "text" leaves the comment empty instead of taking the later "t".
    EXPECT_EQ(ReadEntryValues(doc, 0, kOrigin).userId, QStringLiteral("1"));
    EXPECT_EQ(ReadEntryValues(doc, 0, kOrigin).comment, QString());
}

TEST(EntryLine, FillsEachPlaceholderWholeAndTrims) {
    // Field order is nickname, userId, comment, time, date, homePage. The comment holds "|" and
    // "#ID#" to show that a filled value is not scanned again for placeholders.
    EntryValues v{"昵|称", "42", "a | b #ID#", "10:11:12", "2023/04/08", "https://h/u/42"};
    // Leading spaces and the trailing ideographic space U+3000 are trimmed after filling.
    EXPECT_EQ(
        FillEntryLine(QStringLiteral("  [#日期# #时间#] @#昵称#(#id#) : #评论# #主页#\u3000 "), v),
        QStringLiteral("[2023/04/08 10:11:12] @昵|称(42) : a | b #ID# https://h/u/42"));
    // Empty values leave only whitespace, which trims to an empty line.
    EXPECT_EQ(FillEntryLine(QStringLiteral(" #评论# "), EntryValues{}), QString());
}

TEST(ControlNumbers, LeadingIntegerAndNumber) {
    // Words read as 0, a leading space is skipped, trailing letters end the number, and an
    // overflowing value clamps to INT_MAX.
    const std::pair<const char*, int32_t> ints[] = {{"全部", 0},
                                                    {"不限", 0},
                                                    {"", 0},
                                                    {" 12abc", 12},
                                                    {"2", 2},
                                                    {"-3", -3},
                                                    {"99999999999999", INT_MAX},
                                                    {"x5", 0}};
    for (const auto& [text, value] : ints)
        EXPECT_EQ(ReadLeadingInt(QString::fromUtf8(text)), value) << text;

    // Only a plain decimal prefix counts: "inf", "nan" and "0x10" read 0. "7e" reads 7 because the
    // incomplete exponent is dropped, and "2.5s" reads 2.5.
    const std::pair<const char*, double> numbers[] = {
        {"0.5", 0.5}, {"41", 41}, {"", 0},     {"abc", 0}, {"1e3", 1000}, {"2.5s", 2.5},
        {"inf", 0},   {"nan", 0}, {"0x10", 0}, {"7e", 7},  {"-1", -1}};
    for (const auto& [text, value] : numbers)
        EXPECT_DOUBLE_EQ(ReadLeadingNumber(QString::fromUtf8(text)), value) << text;
}

TEST(ControlNumbers, PageCountFromTotal) {
    // The cases fit twenty entries a page, rounded up: 41 gives 3, 40 gives 2, 20.5 gives 2.
    // Negative and NaN totals give 0; a huge or infinite total clamps to INT_MAX.
    const std::pair<double, int32_t> cases[] = {
        {41, 3},          {40, 2},
        {1, 1},           {0, 0},
        {-5, 0},          {20.5, 2},
        {1e30, INT_MAX},  {std::numeric_limits<double>::infinity(), INT_MAX},
        {std::nan(""), 0}};
    for (const auto& [total, pages] : cases)
        EXPECT_EQ(PageCountFromTotal(total), pages) << total;
}

TEST(LengthFilter, LimitsBelowOneAreNoLimit) {
    // Arguments are length, minimum, maximum; both bounds are inclusive.
    EXPECT_TRUE(IsCommentLengthAllowed(5, 5, 5)); // exactly the minimum and maximum
    EXPECT_FALSE(IsCommentLengthAllowed(4, 5, 0));
    EXPECT_FALSE(IsCommentLengthAllowed(6, 0, 5));
    EXPECT_TRUE(IsCommentLengthAllowed(0, 0, 0));
    // A limit below one, such as 0 or -1, means no limit on that side.
    EXPECT_TRUE(IsCommentLengthAllowed(100, -1, -1));
}

// The two lines share a CRC of their UTF-16 bytes, so the set must compare whole texts, not hashes
// alone.
TEST(CollectedLines, DistinctLinesWithTheSameCrcAreBothKept) {
    const QString a = QStringLiteral("用户defa715a5195");
    const QString b = QStringLiteral("用户41e8693d38aa");
    // The string's UTF-16 code units taken as raw bytes.
    auto utf16le = [](const QString& s) {
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    ASSERT_EQ(Crc32Hex(utf16le(a)), Crc32Hex(utf16le(b))); // the fixture really collides
    CollectedLineSet set;
    // Insert returns true only when the line is new.
    EXPECT_TRUE(set.Insert(a));
    EXPECT_TRUE(set.Insert(b));
    EXPECT_FALSE(set.Insert(a));
    EXPECT_FALSE(set.Insert(b));
}

TEST(CollectedLines, EmptyLineOnceAndManyLines) {
    CollectedLineSet set;
    // The empty line is a line like any other and is kept once.
    EXPECT_TRUE(set.Insert(QString()));
    EXPECT_FALSE(set.Insert(QString()));
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(set.Insert(QString::number(i)));
    // Every 997th number is inserted again and refused.
    for (int i = 0; i < 100000; i += 997)
        EXPECT_FALSE(set.Insert(QString::number(i)));
    // 100000 numbers plus the empty line.
    EXPECT_EQ(set.Size(), 100001);
}

using testsupport::OutputFileBytes;

// Each Write rewrites the whole accumulated text; OutputFileBytes builds the bytes expected for a
// list of lines.
TEST(OutputFile, EveryWriteLeavesTheWholeText) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("sub/评论区-合并保存.txt"));
    OutputFileWriter writer;
    OutputText text;
    QStringList lines;
    EXPECT_TRUE(writer.Write(path, text)); // an empty text: the mark alone, folder created
    EXPECT_EQ(dir.Read(QStringLiteral("sub/评论区-合并保存.txt")), OutputFileBytes({}));
    // Four pages of three lines each. After every write the file holds all lines so far, and the
    // emoji adds characters outside the basic plane.
    for (int page = 0; page < 4; ++page) {
        for (int j = 0; j < 3; ++j) {
            lines << QStringLiteral("行%1-%2 😀").arg(page).arg(j);
            text.AppendLine(lines.last());
        }
        ASSERT_TRUE(writer.Write(path, text));
        EXPECT_EQ(dir.Read(QStringLiteral("sub/评论区-合并保存.txt")), OutputFileBytes(lines));
    }
    // Someone else changed the file: it is replaced whole, not extended.
    ASSERT_TRUE(dir.Write(QStringLiteral("sub/评论区-合并保存.txt"), "changed by hand"));
    lines << QStringLiteral("next");
    text.AppendLine(lines.last());
    ASSERT_TRUE(writer.Write(path, text));
    EXPECT_EQ(dir.Read(QStringLiteral("sub/评论区-合并保存.txt")), OutputFileBytes(lines));
    // A cleared text (the next post) starts the file over.
    text.Clear();
    text.AppendLine(QStringLiteral("only"));
    ASSERT_TRUE(writer.Write(path, text));
    EXPECT_EQ(dir.Read(QStringLiteral("sub/评论区-合并保存.txt")), OutputFileBytes({"only"}));
}

TEST(OutputFile, FailedWriteIsReportedAndTheNextOneWritesEverything) {
    testsupport::TempDir dir;
    // A plain file where the folder should be: the write cannot succeed.
    ASSERT_TRUE(dir.Write(QStringLiteral("out"), "x"));
    const QString path = dir.File(QStringLiteral("out/a.txt"));
    OutputFileWriter writer;
    OutputText text;
    text.AppendLine(QStringLiteral("one"));
    EXPECT_FALSE(writer.Write(path, text));
    // Once the blocking file is gone, the next write also carries "one", since the text kept every
    // appended line.
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("out"))));
    text.AppendLine(QStringLiteral("two"));
    EXPECT_TRUE(writer.Write(path, text));
    EXPECT_EQ(dir.Read(QStringLiteral("out/a.txt")), OutputFileBytes({"one", "two"}));
}

} // namespace
