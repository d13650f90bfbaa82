#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "core/charset.h"
#include "core/text_files.h"
#include "support/odd_entries.h"
#include "support/raw_names.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

using testsupport::RawEntries;
using testsupport::RawRead;
using testsupport::RawTempDir;
using testsupport::TempDir;

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

mode_t RawMode(const QByteArray& path) {
    return testsupport::RawStat(path).st_mode;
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
    // The file layer's fault seam fails the writes under "ro" part-way, for root as well.
    TempDir dir;
    ASSERT_EQ(WriteTextFileEncoded(QStringLiteral("old content"), dir.File("ro/out.txt"),
                                   QStringLiteral("UTF-8")),
              1);
    const QString ro = dir.File("ro/");
    SetWriteFaultForTesting([ro](const QString& path) { return path.startsWith(ro); });
    const int32_t replaced = WriteTextFileEncoded(QStringLiteral("new content, longer than before"),
                                                  dir.File("ro/out.txt"), QStringLiteral("UTF-8"));
    const int32_t created = WriteBytesToFile(dir.File("ro/sub/x.txt"), "x");
    const int32_t elsewhere = WriteBytesToFile(dir.File("other.txt"), "x");
    SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(dir.Read("ro/out.txt"), Hex("efbbbf") + "old content");
    EXPECT_FALSE(QFileInfo::exists(dir.File("ro/sub/x.txt")));
    // No cut temporary file is left beside the old one.
    EXPECT_EQ(QDir(dir.File("ro")).entryList(QDir::Files | QDir::Hidden).size(), 1);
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

// A write that fails takes back the folders it made on the way, deepest first, and only
// those: a folder or file that was there stays.
TEST(TextFiles, FailedWriteLeavesNoFoldersItMade) {
    QString deep;
    for (int i = 0; i < 25; ++i) // over PATH_MAX: the chain is cut where the system stops
        deep += QString(200, QLatin1Char('d')) + QLatin1Char('/');
    const QString tooLongName = QString(300, QLatin1Char('x'));
    const struct {
        const char* what;
        QString relative;
        QList<QByteArray> left; // the temporary folder's entries afterwards
    } cases[] = {
        {"deeper than the path limit", deep + "out.txt", {}},
        {"a later part is a file", "n1/n2/../../plain/n3/out.txt", {"keep", "plain"}},
        {"the file name is too long", "n1/n2/" + tooLongName, {"keep", "plain"}},
        {"under a folder that was there", "keep/n1/n2/" + tooLongName, {"keep", "plain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawTempDir dir;
        if (!c.left.isEmpty()) {
            ASSERT_TRUE(dir.MakeFolder("keep"));
            ASSERT_TRUE(dir.Write("plain", "stays"));
        }
        EXPECT_EQ(WriteBytesToFile(dir.File(c.relative), "x"), 0);
        EXPECT_EQ(RawEntries(dir.Raw("")), c.left);
        if (!c.left.isEmpty()) {
            EXPECT_EQ(RawEntries(dir.Raw("keep")), QList<QByteArray>{});
            EXPECT_EQ(dir.Read("plain"), QByteArray("stays"));
        }
    }
    // The same after a failure of the write itself, once its folders were made.
    TempDir dir;
    SetWriteFaultForTesting([](const QString&) { return true; });
    const int32_t written = WriteBytesToFile(dir.File("a/b/c/out.txt"), "x");
    SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST(TextFiles, OwnerOnlyFiles) {
    TempDir dir;
    ASSERT_EQ(WriteBytesToFile(dir.File("secret.txt"), "v", true), 1);
    EXPECT_EQ(QFile::permissions(dir.File("secret.txt")) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteOther |
                   QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

TEST(TextFiles, WritesReachAFolderNamedByItsBytesAndNoLookAlike) {
    RawTempDir dir;
    ASSERT_TRUE(dir.MakeFolder("x\xFF"));
    const QString out = dir.Named("x\xFF/out.txt");
    EXPECT_EQ(WriteBytesToFile(out, "first version, longer"), 1);
    EXPECT_EQ(WriteTextFileEncoded(QStringLiteral("second"), out, QStringLiteral("UTF-8")), 1);
    EXPECT_EQ(RawRead(dir.Raw("x\xFF/out.txt")), Hex("efbbbf") + "second");
    EXPECT_EQ(WriteBytesToFile(dir.Named("x\xFF/secret"), "v", true), 1);
    EXPECT_EQ(RawMode(dir.Raw("x\xFF/secret")) & 077, 0u);
    // Missing folders are made by their bytes, each level of the chain.
    EXPECT_EQ(WriteBytesToFile(dir.Named("n\xFE/s\xFF/made.txt"), "made"), 1);
    EXPECT_EQ(RawRead(dir.Raw("n\xFE/s\xFF/made.txt")), QByteArray("made"));

    // A write that fails part-way leaves the old file whole and nothing beside it.
    const QString faulty = dir.Named("x\xFF/");
    SetWriteFaultForTesting([faulty](const QString& path) { return path.startsWith(faulty); });
    const int32_t failed = WriteBytesToFile(out, "third, which fails");
    SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(RawRead(dir.Raw("x\xFF/out.txt")), Hex("efbbbf") + "second");

    EXPECT_EQ(RawEntries(dir.Raw("x\xFF")), (QList<QByteArray>{"out.txt", "secret"}));
    EXPECT_EQ(RawEntries(dir.Raw("")), (QList<QByteArray>{"n\xFE", "x\xFF"}));
    EXPECT_EQ(RawEntries(dir.Raw("n\xFE")), QList<QByteArray>{"s\xFF"});

    // Reading takes the same bytes, also for a file the program did not write itself.
    ASSERT_TRUE(testsupport::RawWrite(dir.Raw("n\xFE/given.txt"), Hex("efbbbf") + "given"));
    QString encoding;
    EXPECT_EQ(ReadTextFileAuto(dir.Named("n\xFE/given.txt"), encoding), QStringLiteral("given"));
    EXPECT_EQ(encoding, QStringLiteral("UTF-8"));
}

TEST(TextFiles, ReplacingKeepsTheFilesModeAndWritesThroughALink) {
    TempDir dir;
    const QByteArray real = QFile::encodeName(dir.File("real.txt"));
    ASSERT_EQ(WriteBytesToFile(dir.File("real.txt"), "old"), 1);
    ASSERT_EQ(::chmod(real.constData(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(dir.File("link")).constData()), 0);
    EXPECT_EQ(WriteBytesToFile(dir.File("link"), "new"), 1);
    EXPECT_TRUE(S_ISLNK(RawMode(QFile::encodeName(dir.File("link")))));
    EXPECT_EQ(dir.Read("real.txt"), QByteArray("new"));
    EXPECT_EQ(RawMode(real) & 07777, 0640u);
    // A new file gets the usual mode: read and write for all, less the process's mask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(WriteBytesToFile(dir.File("fresh.txt"), "x"), 1);
    EXPECT_EQ(RawMode(QFile::encodeName(dir.File("fresh.txt"))) & 07777, 0666u & ~mask);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

// A link to a file not made yet, in a folder not made yet (a settings file linked to where
// it is meant to go): the write makes the target's folders and the file, and the link stays.
// A write through it that fails takes those folders back.
TEST(TextFiles, AWriteThroughALinkToNothingMakesTheTargetsFolders) {
    TempDir dir;
    const QByteArray link = QFile::encodeName(dir.File("link"));
    ASSERT_EQ(::symlink("made/deeper/target.txt", link.constData()), 0);
    SetWriteFaultForTesting([](const QString&) { return true; });
    const int32_t failed = WriteBytesToFile(dir.File("link"), "x");
    SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.File("made")));
    EXPECT_EQ(WriteBytesToFile(dir.File("link"), "saved"), 1);
    EXPECT_TRUE(S_ISLNK(RawMode(link)));
    EXPECT_EQ(dir.Read("made/deeper/target.txt"), QByteArray("saved"));
}

// Every legal name (up to 255 bytes) is written, created and replaced, with nothing left
// beside it; a name beyond the limit fails cleanly.
TEST(TextFiles, WritesEveryNameTheFileSystemAllows) {
    // "评论区-<user ID>-<code>" padded to the length, as the collector names its files.
    const auto named = [](int bytes, const QByteArray& tail) {
        QByteArray name = QByteArray("评论区-1234567890-");
        name += QByteArray(bytes - name.size() - tail.size(), 'x') + tail;
        return name;
    };
    struct Case {
        QByteArray name;
        bool written;
    };
    const Case cases[] = {
        {"out.txt", true},
        {named(248, ".txt"), true},
        {named(249, ".txt"), true},
        {named(250, ".txt"), true},
        {named(254, ".txt"), true},
        {named(255, ".txt"), true},
        {named(255, "\xFF.txt"), true},
        {named(256, ".txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        RawTempDir dir;
        const QString path = dir.Named(c.name);
        EXPECT_EQ(WriteBytesToFile(path, "first version, longer"), c.written ? 1 : 0);
        EXPECT_EQ(WriteTextFileEncoded(QStringLiteral("second"), path, QStringLiteral("UTF-8"),
                                       QString(), true),
                  c.written ? 1 : 0);
        if (!c.written) {
            EXPECT_TRUE(RawEntries(dir.Raw("")).isEmpty());
            continue;
        }
        EXPECT_EQ(RawRead(dir.Raw(c.name)), Hex("efbbbf") + "second");
        EXPECT_EQ(RawMode(dir.Raw(c.name)) & 07777, 0600u);
        EXPECT_EQ(RawEntries(dir.Raw("")), QList<QByteArray>{c.name});
    }
}

// A write through links that lead back to themselves fails like any failed write: the
// links stay links to each other and nothing is left beside them.
TEST(TextFiles, AWriteThroughALinkLoopFailsAndKeepsTheLinks) {
    RawTempDir dir;
    ASSERT_EQ(::symlink("b", dir.Raw("a").constData()), 0);
    ASSERT_EQ(::symlink("a", dir.Raw("b").constData()), 0);
    ASSERT_EQ(::symlink("self", dir.Raw("self").constData()), 0);
    for (const char* name : {"a", "b", "self"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteBytesToFile(dir.Named(name), "x"), 0);
    }
    const auto target = [&dir](const char* link) {
        char buffer[64] = {};
        const ssize_t n = ::readlink(dir.Raw(link).constData(), buffer, sizeof buffer - 1);
        return n < 0 ? QByteArray("(no link)") : QByteArray(buffer, n);
    };
    EXPECT_EQ(target("a"), QByteArray("b"));
    EXPECT_EQ(target("b"), QByteArray("a"));
    EXPECT_EQ(target("self"), QByteArray("self"));
    EXPECT_EQ(RawEntries(dir.Raw("")), (QList<QByteArray>{"a", "b", "self"}));
}

// A write replaces only a regular file: renamed over a pipe or a device (here one of the
// test's own, made when the test may), the file would put itself where the system has one
// of those. The entry stays as it was, also behind a link.
TEST(TextFiles, AWriteToAnEntryThatIsNoRegularFileFailsAndKeepsIt) {
    TempDir dir;
    const QByteArray pipe = QFile::encodeName(dir.File("pipe"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    ASSERT_EQ(::symlink("pipe", QFile::encodeName(dir.File("to-pipe")).constData()), 0);
    std::vector<const char*> names = {"pipe", "to-pipe"};
    const QByteArray device = QFile::encodeName(dir.File("device"));
    if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("device");
    testsupport::PipeWatchdog watchdog(dir.File("pipe"), std::chrono::seconds(10));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteBytesToFile(dir.File(name), "x"), 0);
    }
    EXPECT_TRUE(watchdog.Stop()) << "the write waited on the pipe";
    EXPECT_TRUE(S_ISFIFO(RawMode(pipe)));
    if (names.size() == 3) {
        EXPECT_TRUE(S_ISCHR(RawMode(device)));
    }
    const QStringList left =
        QDir(dir.Path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.size(), qsizetype(names.size())) << left.join(u' ').toStdString();
}

// The bounded reader takes a regular file whole and nothing else; a pipe is never waited on.
// Only nothing at all under the name is missing: what the reader may not look at or open,
// for a user who is not root, is a failure, and a link to nothing is said as one.
TEST(TextFiles, ReadRegularFileTakesOnlyARegularFileWithinTheBound) {
    TempDir dir;
    ASSERT_TRUE(dir.Write("small", "12345"));
    ASSERT_TRUE(dir.Write("no-access", "12345"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.File("no-access")).constData(), 0), 0);
    ASSERT_TRUE(dir.Write("locked/inner", "12345"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.File("locked")).constData(), 0), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(dir.File("folder")));
    ASSERT_EQ(::symlink("loop", QFile::encodeName(dir.File("loop")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.File("dangling")).constData()), 0);
    ASSERT_EQ(::symlink("dangling", QFile::encodeName(dir.File("to-dangling")).constData()), 0);
    const QByteArray tooLong(300, 'n');
    const struct {
        QByteArray name;
        qint64 bound;
        RegularFileRead want;
        QByteArray bytes;
    } cases[] = {
        {"small", 5, RegularFileRead::Read, "12345"},
        {"small", 4, RegularFileRead::TooLarge, {}},
        {"missing", 5, RegularFileRead::Missing, {}},
        {"missing-folder/missing", 5, RegularFileRead::Missing, {}},
        {"dangling", 5, RegularFileRead::LinkToNothing, {}},
        {"to-dangling", 5, RegularFileRead::LinkToNothing, {}},
        {"pipe", 5, RegularFileRead::NotRegular, {}},
        {"folder", 5, RegularFileRead::NotRegular, {}},
        {"loop", 5, RegularFileRead::NotRegular, {}},
        {"no-access", 5, RegularFileRead::Failed, {}},
        {"locked/inner", 5, RegularFileRead::Failed, {}},
        {"small/under-a-file", 5, RegularFileRead::Failed, {}},
        {tooLong, 5, RegularFileRead::Failed, {}},
    };
    testsupport::PipeWatchdog watchdog(dir.File("pipe"), std::chrono::seconds(10));
    testsupport::AsUnprivilegedUser user(dir.Path());
    ASSERT_TRUE(user.Ready());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        QByteArray out = "stale";
        EXPECT_EQ(int(ReadRegularFile(dir.File(QString::fromUtf8(c.name)), c.bound, out)),
                  int(c.want));
        EXPECT_EQ(out, c.bytes);
    }
    // A link to nothing names the file a write would create through it.
    EXPECT_EQ(LinkTargetOf(dir.File("to-dangling")), dir.File("nowhere"));
    EXPECT_EQ(LinkTargetOf(dir.File("small")), dir.File("small"));
    EXPECT_EQ(LinkTargetOf(dir.File("loop")), QString());
    // The text reader asks the same of what it opens: a pipe gives nothing, at once.
    QString encoding;
    EXPECT_TRUE(ReadTextFileAuto(dir.File("pipe"), encoding).isEmpty());
    EXPECT_TRUE(watchdog.Stop()) << "a read waited on the pipe";
    user.Restore();
    // Its folder can be taken away again.
    ::chmod(QFile::encodeName(dir.File("locked")).constData(), 0700);
}
