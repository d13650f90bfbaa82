// Output files at the file-size limit (ulimit -f): the write fails and is reported, the
// program lives on, and the file keeps its last whole page.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/output_writer.h"
#include "support/output_files.h"
#include "support/temp_dir.h"

namespace {

// Runs `body` in a child process (the limit must not reach this one) and gives its wait
// status. The child exits with 0 when `body` holds.
int InChild(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

void LimitFileSize(rlim_t bytes) {
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

QStringList Page(int page, int lines, int width) {
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QStringLiteral("第%1页第%2行 ").arg(page).arg(i) + QString(width, QLatin1Char('x'));
    return out;
}

TEST(OutputFileLimit, WriteBeyondTheLimitFailsInsteadOfKillingTheProgram) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("评论区-1-A.txt"));
    const int status = InChild([&] {
        LimitFileSize(16 * 1024);
        OutputText text;
        for (const QString& line : Page(1, 40, 1000))
            text.AppendLine(line);
        OutputFileWriter writer;
        return !writer.Write(path, text); // reported as failed
    });
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFileInfo::exists(path)); // no half-written file is left
}

TEST(OutputFileLimit, ShortAppendIsCutBackToTheLastWholePage) {
    testsupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("评论区-合并保存.txt"));
    const QStringList first = Page(1, 3, 10);
    const int status = InChild([&] {
        OutputText text;
        OutputFileWriter writer;
        for (const QString& line : first)
            text.AppendLine(line);
        if (!writer.Write(path, text)) return false;
        // Room for a part of the next page only.
        LimitFileSize(rlim_t(QFileInfo(path).size() + 100));
        for (const QString& line : Page(2, 20, 200))
            text.AppendLine(line);
        return !writer.Write(path, text);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read(QStringLiteral("评论区-合并保存.txt")), testsupport::OutputFileBytes(first));
}

} // namespace
