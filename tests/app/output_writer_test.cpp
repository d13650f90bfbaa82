// The output file of a run in a folder whose name is not UTF-8: written whole, then
// extended page by page, in that very folder.
#include <gtest/gtest.h>

#include "app/output_writer.h"
#include "support/output_files.h"
#include "support/raw_names.h"

namespace {

using testsupport::RawEntries;
using testsupport::RawRead;
using testsupport::RawStat;

TEST(OutputFileWriter, WritesAndAppendsInAFolderNamedByItsBytes) {
    testsupport::RawTempDir dir;
    ASSERT_TRUE(dir.MakeFolder("x\xFF"));
    const QString path = dir.Named("x\xFF/评论区-合并保存.txt");
    const QByteArray raw = dir.Raw("x\xFF/") + QStringLiteral("评论区-合并保存.txt").toUtf8();
    OutputText text;
    OutputFileWriter writer;
    text.AppendLine(QStringLiteral("第一页"));
    ASSERT_TRUE(writer.Write(path, text));
    const ino_t written = RawStat(raw).st_ino;
    ASSERT_NE(written, ino_t(0));
    text.AppendLine(QStringLiteral("第二页"));
    ASSERT_TRUE(writer.Write(path, text));
    // Extended in place: the second page was appended, not written as a new file.
    EXPECT_EQ(RawStat(raw).st_ino, written);
    EXPECT_EQ(RawRead(raw), testsupport::OutputFileBytes({"第一页", "第二页"}));
    EXPECT_EQ(RawEntries(dir.Raw("")), QList<QByteArray>{"x\xFF"});
    EXPECT_EQ(RawEntries(dir.Raw("x\xFF")), QList<QByteArray>{"评论区-合并保存.txt"});
}

} // namespace
