// The output writer: a file in a folder whose name is not UTF-8, written whole, then
// extended page by page, in that very folder; and a file a run comes back to.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

#include "app/output_writer.h"
#include "support/odd_entries.h"
#include "support/output_files.h"
#include "support/raw_names.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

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

// A run coming back to a file continues it only when this writer wrote it and it is still
// as the writer left it; the text is untouched otherwise.
TEST(OutputFileWriter, ContinuesOnlyAFileItWroteAndNobodyChanged) {
    enum Change { None, NeverWritten, ByHand, ByHandKeepingMark, Fifo, Removed };
    const struct {
        const char* what;
        Change change;
        bool continued;
    } cases[] = {
        {"as the writer left it", None, true},
        {"written by someone else", NeverWritten, false},
        {"changed by hand", ByHand, false},
        {"now a named pipe", Fifo, false},
        {"removed", Removed, false},
        // Still a text behind the mark: only the stamp tells it from the writer's own.
        {"changed by hand, the mark kept", ByHandKeepingMark, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString path = dir.File(QStringLiteral("评论区-1-A.txt"));
        OutputFileWriter writer;
        OutputText first;
        first.AppendLine(QStringLiteral("第一行 😀"));
        first.AppendLine(QStringLiteral("第二行"));
        const QString name = QStringLiteral("评论区-1-A.txt");
        const QByteArray bytes = testsupport::OutputFileBytes(first.Text().split("\r\n"));
        ASSERT_TRUE(c.change == NeverWritten ? dir.Write(name, bytes) : writer.Write(path, first));
        if (c.change == ByHand) {
            ASSERT_TRUE(dir.Write(name, "edited"));
        }
        if (c.change == ByHandKeepingMark) {
            ASSERT_TRUE(dir.Write(name, testsupport::OutputFileBytes({"第一行 😀", "edited"})));
        }
        if (c.change == Fifo || c.change == Removed) {
            ASSERT_TRUE(QFile::remove(path));
        }
        if (c.change == Fifo) {
            ASSERT_EQ(::mkfifo(path.toUtf8().constData(), 0600), 0);
        }

        OutputText next;
        next.AppendLine(QStringLiteral("other"));
        const uint64_t generation = next.Generation();
        testsupport::PipeWatchdog watchdog(path, std::chrono::seconds(10));
        const bool continued = writer.Continue(path, next);
        EXPECT_TRUE(watchdog.Stop()) << "the read waited on the pipe";
        ASSERT_EQ(continued, c.continued);
        if (!c.continued) {
            EXPECT_EQ(next.Text(), QStringLiteral("other"));
            EXPECT_EQ(next.Generation(), generation);
            continue;
        }
        EXPECT_EQ(next.Text(), first.Text());
        next.AppendLine(QStringLiteral("第三行"));
        ASSERT_TRUE(writer.Write(path, next));
        EXPECT_EQ(dir.Read(name), testsupport::OutputFileBytes({"第一行 😀", "第二行", "第三行"}));
    }
}

// A write that fails leaves the file this writer wrote its own, cut back to the last whole
// page or untouched: the run continues it from what is on the disk when the post comes again.
TEST(OutputFileWriter, AFileStaysItsOwnAfterAFailedWrite) {
    enum Fault { DiskFull, ReadOnly };
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"the disk full: the page's append is cut back", DiskFull},
        {"read-only to a user who is not root: nothing can be written or cut", ReadOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString name = QStringLiteral("评论区-1-A.txt");
        const QString path = dir.File(name);
        OutputFileWriter writer;
        OutputText text;
        text.AppendLine(QStringLiteral("第一页 😀"));
        ASSERT_TRUE(writer.Write(path, text));
        text.AppendLine(QStringLiteral("第二页 ") + QString(200, QLatin1Char('x')));
        {
            std::optional<testsupport::DiskFullAt> full;
            std::optional<testsupport::ReadOnlyToAUser> readOnly;
            if (c.fault == DiskFull)
                ASSERT_TRUE(full.emplace(QFileInfo(path).size() + 10).Ready());
            else
                ASSERT_TRUE(readOnly.emplace(path).Ready());
            EXPECT_FALSE(writer.Write(path, text));
        }
        ASSERT_EQ(dir.Read(name), testsupport::OutputFileBytes({"第一页 😀"}));

        OutputText again;
        ASSERT_TRUE(writer.Continue(path, again));
        EXPECT_EQ(again.Text(), QStringLiteral("第一页 😀"));
        again.AppendLine(QStringLiteral("第三页"));
        ASSERT_TRUE(writer.Write(path, again));
        EXPECT_EQ(dir.Read(name), testsupport::OutputFileBytes({"第一页 😀", "第三页"}));
    }
}

// The writer knows a file it wrote by the file, not by the spelling of its folder.
TEST(OutputFileWriter, ContinuesItsFileUnderAnotherSpellingOfTheFolder) {
    const QString name = QStringLiteral("评论区-1-A.txt");
    const struct {
        const char* what;
        QString folder; // under the temporary folder, which ends in "/"
    } cases[] = {
        {"with a trailing dot", "out/."},
        {"with a doubled slash", "/out"},
        {"through a link", "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.File("out")));
        ASSERT_TRUE(QFile::link(dir.File("out"), dir.File("link")));
        OutputFileWriter writer;
        OutputText first;
        first.AppendLine(QStringLiteral("第一行"));
        ASSERT_TRUE(writer.Write(dir.File("out/" + name), first));

        const QString path = dir.File(c.folder + "/" + name);
        OutputText next;
        ASSERT_TRUE(writer.Continue(path, next));
        EXPECT_EQ(next.Text(), QStringLiteral("第一行"));
        next.AppendLine(QStringLiteral("第二行"));
        ASSERT_TRUE(writer.Write(path, next));
        EXPECT_EQ(dir.Read("out/" + name), testsupport::OutputFileBytes({"第一行", "第二行"}));
    }
}

} // namespace
