/*
 * Tests the folder searches on temporary folders. FindFilesMulti takes a folder, wildcard patterns
 * separated by '|' and a flag that chooses folders over files. It clears the output list, fills it
 * with full paths and returns the count found. Hidden entries are left out of both the listings
 * and FolderHasSubfolders. The last test builds raw byte names through POSIX calls, to check that
 * names which are not UTF-8 keep their bytes when listed paths are turned back into bytes with
 * EncodeFileName.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/file_search.h"
#include "framework/base/paths.h"
#include "support/temp_dir.h"

namespace {

TEST(FileSearch, FindFilesMultiAndSubfolders) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Write(QStringLiteral("a.txt"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("B.TXT"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("c.log"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral("noext"), "1"));
    ASSERT_TRUE(dir.Write(QStringLiteral(".hidden.txt"), "1"));
    // The search takes the folder without its trailing separator, while dir.File builds the full
    // paths the results are compared with.
    const QString folder = RemoveTrailingBackslash(dir.Path());

    // out starts with a stale entry, to show that each call replaces the list. The hidden file and
    // c.log are left out, and the blanks around '|' are tolerated.
    QStringList out{QStringLiteral("stale")};
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*.txt | *.TXT"), out, false), 2);
    out.sort();
    EXPECT_EQ(out,
              (QStringList{dir.File(QStringLiteral("B.TXT")), dir.File(QStringLiteral("a.txt"))}));

    // "*.*" also matches "noext", so the four visible files count, but ".hidden.txt" does not.
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*.*"), out, false), 4); // dotless too
    // The empty patterns left by the trailing separators add nothing, and "?" matches the one
    // letter "c".
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("?.log||"), out, false), 1);
    // An empty folder argument returns 0 with the list emptied, and a missing folder also returns
    // 0.
    EXPECT_EQ(FindFilesMulti(QString(), QStringLiteral("*"), out, false), 0);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(FindFilesMulti(folder + QStringLiteral("/missing"), QStringLiteral("*"), out, false),
              0);

    EXPECT_FALSE(FolderHasSubfolders(folder));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral(".git"))));
    EXPECT_FALSE(FolderHasSubfolders(folder)); // hidden folders do not count
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("sub"))));
    EXPECT_TRUE(FolderHasSubfolders(folder));
    // FolderHasFiles accepts the path with its trailing separator.
    EXPECT_EQ(FolderHasFiles(dir.Path()), 1);
    // With the folder flag set, only "sub" is listed: the files and the hidden ".git" folder are
    // skipped.
    EXPECT_EQ(FindFilesMulti(folder, QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(out, QStringList{dir.File(QStringLiteral("sub"))});
    EXPECT_FALSE(FolderHasSubfolders(folder + QStringLiteral("/missing")));
}

// The list starts at "/" and ends with one empty entry. Every other entry ends in '/', exists, and
// lies outside /proc.
TEST(FileSearch, ListLogicalDrivesStartsAtRootAndEndsEmpty) {
    const QStringList drives = ListLogicalDrives();
    ASSERT_GE(drives.size(), 2);
    EXPECT_EQ(drives.first(), QStringLiteral("/"));
    EXPECT_TRUE(drives.last().isEmpty());
    for (qsizetype i = 0; i + 1 < drives.size(); ++i) {
        EXPECT_TRUE(drives[i].endsWith(QLatin1Char('/')));
        EXPECT_TRUE(QDir(drives[i]).exists()) << drives[i].toStdString();
        EXPECT_FALSE(drives[i].startsWith(QLatin1String("/proc/")));
    }
}

// A temporary folder that may hold names Qt cannot spell; emptied by the bytes of the names.
class RawTempDir : public testsupport::TempDir {
public:
    // nftw walks depth-first and does not follow links, so each child is removed before its folder
    // and the folder itself goes last. Working on bytes reaches names that a QString path could
    // not spell.
    ~RawTempDir() {
        ::nftw(
            EncodeFileName(Path()).constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    bool MakeFolder(const QByteArray& relative) const {
        // relative is appended straight to the byte path, which relies on Path() ending in a
        // separator.
        return ::mkdir((EncodeFileName(Path()) + relative).constData(), 0700) == 0;
    }
    bool WriteRaw(const QByteArray& relative, const QByteArray& bytes) const {
        // O_EXCL makes the write fail instead of overwriting a file that already has this name.
        const int fd = ::open((EncodeFileName(Path()) + relative).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // A short write counts as a failure.
        const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        return ok;
    }
};

// What the file a listed path names holds, opened by the path's bytes.
QByteArray ContentOf(const QString& path) {
    QFile f;
    // The file is opened by its bytes and the descriptor is handed to QFile, which closes it.
    // "(none)" marks a path that could not be opened.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return "(none)";
    return f.readAll();
}

TEST(FileSearch, ListedNamesThatAreNotUtf8NameTheirOwnEntry) {
    // "x\xFF.txt" and its look-alike "x\xEF\xBF\xBD.txt" (a real U+FFFD) side by side: each
    // listed path must open its own file, and a folder listed so must list its own content.
    RawTempDir dir;
    ASSERT_TRUE(dir.WriteRaw("x\xFF.txt", "stray byte"));
    ASSERT_TRUE(dir.WriteRaw("x\xEF\xBF\xBD.txt", "look-alike"));
    ASSERT_TRUE(dir.MakeFolder("d\xFE"));
    ASSERT_TRUE(dir.MakeFolder("d\xFE/sub\x80"));
    ASSERT_TRUE(dir.WriteRaw("d\xFE/in.txt", "inner"));
    const QByteArray base = EncodeFileName(dir.Path());

    QStringList out;
    // Both .txt files are listed even though their decoded names look alike. Keying the map by
    // encoded bytes shows that they stay two entries, each opening its own file.
    ASSERT_EQ(FindFilesMulti(dir.Path(), QStringLiteral("*.txt"), out, false), 2);
    QMap<QByteArray, QByteArray> opened;
    for (const QString& path : out)
        opened.insert(EncodeFileName(path), ContentOf(path));
    EXPECT_EQ(opened, (QMap<QByteArray, QByteArray>{{base + "x\xFF.txt", "stray byte"},
                                                    {base + "x\xEF\xBF\xBD.txt", "look-alike"}}));

    ASSERT_EQ(FindFilesMulti(dir.Path(), QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(EncodeFileName(out[0]), base + "d\xFE");
    // The listed folder path is used as the folder of the next search, so its decoded form must
    // lead back to the same directory.
    const QString folder = out[0];
    ASSERT_EQ(FindFilesMulti(folder, QStringLiteral("*.txt"), out, false), 1);
    EXPECT_EQ(ContentOf(out[0]), "inner");
    ASSERT_EQ(FindFilesMulti(folder, QStringLiteral("*"), out, true), 1);
    EXPECT_EQ(EncodeFileName(out[0]), base + "d\xFE/sub\x80");
    EXPECT_TRUE(FolderHasSubfolders(folder));
    // "sub\x80" has no subfolders, while "d\xFE" does.
    EXPECT_FALSE(FolderHasSubfolders(out[0]));
}

} // namespace
