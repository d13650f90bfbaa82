#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/charset.h"
#include "core/records.h"
#include "core/text_files.h"
#include "framework/base/platform_services.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}
} // namespace

TEST(TextFiles, WriteEncodedTable) {
    TempDir dir;
    struct Case {
        const char* encoding;
        QByteArray bytes;
        const char* nameAfter;
    };
    const Case cases[] = {
        {"UTF-8", Hex("efbbbf616263"), "UTF-8"},
        {"UTF-16", Hex("fffe610062006300"), "UTF-16"},
        {"UTF-16BE", Hex("feff006100620063"), "UTF-16BE"},
        {"UTF8", Hex("efbbbf616263"), "UTF-8"},
        {"ANSI", QByteArray("abc"), "GBK"},
        {"GBK", QByteArray("abc"), "GBK"},
    };
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.encoding);
        EXPECT_EQ(WriteTextFileEncoded(QStringLiteral("abc"), dir.File("out.txt"), name), 1);
        EXPECT_EQ(dir.Read("out.txt"), c.bytes) << c.encoding;
        EXPECT_EQ(name, QString::fromLatin1(c.nameAfter)) << c.encoding;
    }
}

TEST(TextFiles, ReadWithGivenAndDetectedEncoding) {
    TempDir dir;
    const QString text = QStringLiteral("中文 line\r\n第二行");
    struct Case {
        const char* write;
        const char* readAs; // "" detects
        const char* nameAfter;
        int32_t hadMark;
    };
    const Case cases[] = {
        {"UTF-8", "UTF-8", "UTF-8", 1},  {"UTF-8", "", "UTF-8", 1},
        {"UTF-16", "", "UTF-16", 1},     {"UTF-16BE", "UTF-16BE", "UTF-16BE", 1},
        {"UTF-16BE", "", "UTF-16BE", 1}, {"GBK", "", "GBK", 0},
        {"big5", "big5", "big5", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WriteTextFileEncoded(text, dir.File("f.txt"), QString::fromLatin1(c.write)), 1);
        QString name = QString::fromLatin1(c.readAs);
        int32_t mark = -1;
        EXPECT_EQ(ReadTextFileAuto(dir.File("f.txt"), name, &mark), text)
            << c.write << "/" << c.readAs;
        EXPECT_EQ(name, QString::fromLatin1(c.nameAfter)) << c.write;
        EXPECT_EQ(mark, c.hadMark) << c.write;
    }
}

TEST(TextFiles, ReadDefaultsAndMissingFile) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("ascii.txt", "plain"));
    QString name;
    EXPECT_EQ(ReadTextFileAuto(dir.File("ascii.txt"), name, nullptr, QStringLiteral("系统默认")),
              u"plain");
    EXPECT_EQ(name, u"GBK");
    name.clear();
    QByteArray raw;
    EXPECT_EQ(ReadFileAsUtf16(dir.File("ascii.txt"), name, nullptr, &raw, QStringLiteral("big5")),
              TextToUtf16Bytes("plain"));
    EXPECT_EQ(name, u"big5");
    EXPECT_EQ(raw, QByteArray("plain"));

    name.clear();
    int32_t mark = -1;
    EXPECT_EQ(ReadTextFileAuto(dir.File("missing.txt"), name, &mark), u"");
    EXPECT_EQ(mark, 0);
}

TEST(TextFiles, WriteCreatesFolderChainAndReplacesWhole) {
    TempDir dir;
    const QString path = dir.File("a/b/c/out.txt");
    EXPECT_EQ(WriteBytesToFile(path, "first version, longer"), 1);
    EXPECT_EQ(WriteBytesToFile(path, "second"), 1);
    EXPECT_EQ(dir.Read("a/b/c/out.txt"), QByteArray("second"));
    EXPECT_EQ(WriteBytesToFile(path, QByteArray()), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // Nothing but the file is left in the folder (no temporary files).
    EXPECT_EQ(QDir(dir.File("a/b/c")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(WriteBytesToFile(QString(), "x"), 0);
}

TEST(TextFiles, FailedWriteKeepsOldFileAndReportsFailure) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    ASSERT_EQ(WriteTextFileEncoded(QStringLiteral("old content"), dir.File("ro/out.txt"),
                                   QStringLiteral("UTF-8")),
              1);
    QFile::setPermissions(dir.File("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(WriteTextFileEncoded(QStringLiteral("new"), dir.File("ro/out.txt"),
                                   QStringLiteral("UTF-8")),
              0);
    EXPECT_EQ(WriteBytesToFile(dir.File("ro/sub/x.txt"), "x"), 0);
    QFile::setPermissions(dir.File("ro"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(dir.Read("ro/out.txt"), Hex("efbbbf") + "old content");
}

TEST(TextFiles, WriteThatRunsOutOfSpaceKeepsOldFile) {
    // A file-size limit makes the write fail part-way, as a full disk would.
    TempDir dir;
    const QByteArray old = "old output that must survive";
    ASSERT_EQ(WriteBytesToFile(dir.File("out.txt"), old), 1);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t result = WriteBytesToFile(dir.File("out.txt"), QByteArray(100000, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.Read("out.txt"), old);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftovers
}

TEST(TextFiles, WriteOverFolderOrUnderFileFails) {
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.File("folder")));
    ASSERT_TRUE(dir.Write("plain", "keep"));
    EXPECT_EQ(WriteBytesToFile(dir.File("folder"), "x"), 0);
    EXPECT_EQ(WriteBytesToFile(dir.File("plain/child.txt"), "x"), 0); // its folder is a file
    EXPECT_EQ(dir.Read("plain"), QByteArray("keep"));
}

TEST(TextFiles, OwnerOnlyFiles) {
    TempDir dir;
    ASSERT_EQ(WriteBytesToFile(dir.File("secret.txt"), "v", true), 1);
    EXPECT_EQ(QFile::permissions(dir.File("secret.txt")) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther |
                   QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}
