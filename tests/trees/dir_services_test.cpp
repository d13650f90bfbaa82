// Folder listings, names, renames, opening, trash and favourite numbers of the directory
// tree, on temporary folders.
#include <QDir>
#include <QFile>
#include <QUrl>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config_store.h"
#include "framework/base/platform_services.h"
#include "support/temp_dir.h"
#include "tests/trees/dir_tree_fixture.h"
#include "trees/dir_services.h"

namespace {

using dirtest::RealMoveToTrash;
using testsupport::TempDir;

// ASSERT_TRUE inside a void helper returns only from this helper. A failed mkpath stops the
// remaining folders, but the calling test goes on. mkpath makes every missing parent, so "a10/x"
// also makes "a10".
void MakeFolders(const TempDir& dir, std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        ASSERT_TRUE(QDir().mkpath(dir.File(QString::fromUtf8(p))));
}

// A temporary folder that may hold names that are not UTF-8, removed by their bytes.
class RawTempDir : public TempDir {
public:
    // A derived destructor runs before the base one. The names that are not UTF-8 are therefore
    // removed by their bytes before TempDir's own cleanup runs.
    ~RawTempDir() { dirtest::RemoveAllByBytes(Path()); }
};

// Folders named by their bytes, which need not be UTF-8.
QByteArray Raw(const TempDir& dir, const QByteArray& relative) {
    // The relative bytes are appended as they are, with no separator added. The callers' paths
    // never start with a slash.
    return EncodeFileName(dir.Path()) + relative;
}
// ::mkdir makes one level only, so a parent must come earlier in the list than its child, as
// "x\xEF\xBF\xBD" does before "x\xEF\xBF\xBD/in". A failure prints the offending bytes.
void RawFolders(const TempDir& dir, std::initializer_list<QByteArray> paths) {
    for (const QByteArray& p : paths)
        ASSERT_EQ(::mkdir(Raw(dir, p).constData(), 0700), 0) << p.toStdString();
}
// stat follows links. A missing path, or one that is not a folder, gives false.
bool RawIsFolder(const TempDir& dir, const QByteArray& relative) {
    struct stat st {};
    return ::stat(Raw(dir, relative).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(DirListing, VisibleSubfoldersSortedNaturallyWithTheirSubfolderFact) {
    TempDir dir;
    // a10 holds a folder, A2 only a file, b only a hidden folder, and c holds d. link-to-c is a
    // link to c, and .secret is hidden.
    MakeFolders(dir, {"a10/x", "A2", "b/.hidden", "c/d", ".secret/inner", "文件夹"});
    ASSERT_TRUE(dir.Write(QStringLiteral("file.txt"), "x"));
    ASSERT_TRUE(dir.Write(QStringLiteral("A2/only-a-file"), "x"));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("c")), dir.File(QStringLiteral("link-to-c"))));

    const QList<SubfolderEntry> list = ListVisibleSubfolders(dir.Path());
    QStringList names;
    QList<bool> facts;
    for (const SubfolderEntry& e : list) {
        names << e.name;
        facts << e.hasSubfolder;
    }
    // Hidden folders and files are neither listed nor counted as subfolders.
    EXPECT_EQ(names, (QStringList{"A2", "a10", "b", "c", "link-to-c", "文件夹"}));
    EXPECT_EQ(facts, (QList<bool>{false, true, false, true, true, false}));
    // A path that does not exist and a path that names a file both give an empty list rather than
    // an error.
    EXPECT_TRUE(ListVisibleSubfolders(dir.File(QStringLiteral("missing/"))).isEmpty());
    EXPECT_TRUE(ListVisibleSubfolders(dir.File(QStringLiteral("file.txt"))).isEmpty());
}

TEST(DirListing, NaturalOrder) {
    struct Case {
        const char *a, *b;
        bool less;
    } cases[] = {
        {"file2", "file10", true}, {"file10", "file2", false}, {"abc", "ABD", true},
        {"ABC", "abd", true},      {"a", "ab", true},          {"ab", "a", false},
        {"x01", "x1", true},       {"x1", "x01", false},       {"9", "a", true},
        {"B", "b", true},          {"b", "B", false},          {"same", "same", false},
    };
    // Digits compare by value, and at an equal value a leading zero sorts first ("x01" before
    // "x1"). Letters compare without case first, so "abc" < "ABD". Only a tie falls back to case,
    // with upper before lower. Digits sort before letters, and a name is never less than itself.
    for (const Case& c : cases)
        EXPECT_EQ(NaturalNameLess(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.less)
            << c.a << " < " << c.b;
}

TEST(DirNames, TypedNamesThatWouldLeaveTheFolderAreRefused) {
    struct Case {
        QString name;
        bool ok;
    } cases[] = {
        {QStringLiteral("新文件夹"), true},
        {QStringLiteral("a.b"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("../up"), false},
        {QStringLiteral("/"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    // An empty name, ".", "..", any slash and an embedded NUL are all refused. "..." and other
    // dotted names pass, because they cannot leave the folder.
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptableFolderName(c.name), c.ok) << c.name.toStdString();
}

TEST(DirNames, RenameNeverReplacesAnExistingFolder) {
    TempDir dir;
    MakeFolders(dir, {"old/inner", "taken"});
    // The target already exists, so the call fails. The source and the target must both stay as
    // they were, including the source's content.
    EXPECT_FALSE(RenameWithoutReplacing(dir.File(QStringLiteral("old/")),
                                        dir.File(QStringLiteral("taken"))));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("old/inner"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("taken"))).isDir());

    EXPECT_TRUE(
        RenameWithoutReplacing(dir.File(QStringLiteral("old/")), dir.File(QStringLiteral("new"))));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("new/inner"))).isDir());
    // A rename to a free name moves the content, and the old name no longer exists.
    EXPECT_FALSE(PathExists(dir.File(QStringLiteral("old"))));
}

// The name codec itself is tested with the core helpers.
TEST(DirNames, NamesThatAreNotUtf8KeepTheirBytes) {
    RawTempDir dir;
    RawFolders(dir, {"x\xFF", "x\xEF\xBF\xBD", "x\xEF\xBF\xBD/in"});
    const QList<SubfolderEntry> list = ListVisibleSubfolders(dir.Path());
    // The two names differ only in their bytes, yet they must stay two entries rather than
    // collapse into one.
    ASSERT_EQ(list.size(), 2);
    QList<QByteArray> listed;
    for (const SubfolderEntry& e : list) {
        listed << EncodeFileName(e.name);
        // Only the look-alike holds "in", so only it reports a subfolder. This proves that each
        // entry's fact comes from its own bytes.
        EXPECT_EQ(e.hasSubfolder, EncodeFileName(e.name) == "x\xEF\xBF\xBD");
        // The decoded name joined to the folder must reach the same folder on disk, so the name
        // round-trips without loss.
        EXPECT_TRUE(IsExistingFolder(dir.Path() + e.name));
    }
    EXPECT_TRUE(listed.contains("x\xFF"));
    EXPECT_TRUE(FolderHasVisibleSubfolder(dir.Path() + DecodeFileName("x\xEF\xBF\xBD")));
    EXPECT_FALSE(FolderHasVisibleSubfolder(dir.Path() + DecodeFileName("x\xFF")));
    // A folder made through the decoded name must land inside the raw-byte folder. It is checked
    // by its bytes, not through Qt.
    EXPECT_TRUE(MakeFolder(dir.Path() + DecodeFileName("x\xFF/made")));
    EXPECT_TRUE(RawIsFolder(dir, "x\xFF/made"));
}

TEST(DirMounts, CaptionOfAMount) {
    DirMount data{QStringLiteral("/mnt/data"), QStringLiteral("Data (x)"), false};
    // The caption is the label followed by the mount point in parentheses.
    EXPECT_EQ(MountCaption(data), QStringLiteral("Data (x) (/mnt/data)"));
    DirMount root{QStringLiteral("/"), QString(), true};
    // An empty label still keeps the separating space, which gives " (/)".
    EXPECT_EQ(MountCaption(root), QStringLiteral(" (/)"));
}

TEST(DirMounts, TheRootFileSystemComesFirst) {
    // This reads the machine's real mounts. Only the shape of the list is checked, not its
    // members.
    const QList<DirMount> mounts = DirTreeRoots().Mounts();
    ASSERT_FALSE(mounts.isEmpty());
    EXPECT_EQ(mounts[0].mountPoint, QStringLiteral("/"));
    EXPECT_TRUE(mounts[0].holdsRoot);
    // After the first entry, no mount holds the root, each mount point is an existing folder, and
    // /proc is never offered.
    for (qsizetype i = 1; i < mounts.size(); ++i) {
        EXPECT_FALSE(mounts[i].holdsRoot);
        EXPECT_TRUE(QFileInfo(mounts[i].mountPoint).isDir()) << mounts[i].mountPoint.toStdString();
        EXPECT_NE(mounts[i].mountPoint, QStringLiteral("/proc"));
    }
}

TEST(DirRootsTest, SystemFoldersFollowTheUsersDataFolders) {
    TempDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.File(QStringLiteral("config"))));
    QStringList folders = DirTreeRoots().SystemFolders();
    // There are nine folders. Each one ends with a slash, and the user's ones follow the XDG
    // variables set above.
    ASSERT_EQ(folders.size(), 9);
    // data/fonts does not exist yet, so the font entry falls back to the system folder.
    EXPECT_EQ(folders[1], QStringLiteral("/usr/share/fonts/")); // no fonts of the user's own
    MakeFolders(dir, {"data/fonts"});
    // Once the user's fonts folder exists, a fresh list points at it instead.
    folders = DirTreeRoots().SystemFolders();
    // The variables are put back before the checks, so a failing EXPECT does not leave them
    // pointing into the removed temporary folder.
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // An empty saved value is treated as unset, so the variable is removed rather than left
    // defined and empty.
    if (oldData.isEmpty()) qunsetenv("XDG_DATA_HOME");
    if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(folders[0], QDir::homePath() + QLatin1Char('/'));
    EXPECT_EQ(folders[1], dir.File(QStringLiteral("data/fonts/")));
    EXPECT_EQ(folders[2], dir.File(QStringLiteral("data/applications/")));
    EXPECT_EQ(folders[3], QStringLiteral("/usr/share/applications/"));
    EXPECT_EQ(folders[4], dir.File(QStringLiteral("config/autostart/")));
    EXPECT_EQ(folders[5], dir.File(QStringLiteral("data/")));
    EXPECT_EQ(folders[6], QStringLiteral("/usr/"));
    EXPECT_EQ(folders[7], QStringLiteral("/usr/lib/"));
    EXPECT_EQ(folders[8], QDir::tempPath() + QLatin1Char('/'));
    EXPECT_EQ(SystemFolderCaptions().size(), 9);
}

// This stands in for the platform shell. It records each target it is asked to open and reports
// success without opening anything.
class RecordingShell : public PlatformServices {
public:
    bool ShellOpen(const QString& target) override {
        opened << target;
        return true;
    }
    QStringList opened;
};

TEST(DirOpen, OnlyAnExistingFolderIsOpenedAndAsAFileUrl) {
    TempDir dir;
    MakeFolders(dir, {"with blank"});
    ASSERT_TRUE(dir.Write(QStringLiteral("run.sh"), "#!/bin/sh\n"));
    // The script is made executable to show that an openable file is still refused. Only folders
    // may be opened.
    QFile::setPermissions(dir.File(QStringLiteral("run.sh")), QFile::ReadOwner | QFile::ExeOwner);
    auto services = std::make_unique<RecordingShell>();
    RecordingShell* shell = services.get();
    // SetPlatformServices hands back the services it replaced, and they are put back below.
    auto previous = SetPlatformServices(std::move(services));

    EXPECT_TRUE(OpenFolderInFileManager(dir.File(QStringLiteral("with blank"))));
    // Refused here are a file, a missing folder, a web address, a bare relative name and an empty
    // string. None of these may reach the shell.
    for (const QString& refused :
         {dir.File(QStringLiteral("run.sh")), dir.File(QStringLiteral("missing/")),
          QStringLiteral("https://example.invalid/"), QStringLiteral("with blank"), QString()})
        EXPECT_FALSE(OpenFolderInFileManager(refused)) << refused.toStdString();
    // The recorded list is copied before the services are put back, because the shell is not used
    // after that.
    const QStringList opened = shell->opened;
    SetPlatformServices(std::move(previous));

    ASSERT_EQ(opened.size(), 1);
    const QUrl url(opened[0]);
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    // The blank is carried percent-encoded inside the file URL. toLocalFile gives back the plain
    // path with a trailing slash added.
    EXPECT_EQ(url.toLocalFile(), dir.File(QStringLiteral("with blank/")));
}

// The shell gets a file address, but when it cannot open it the user is told the folder as
// they know it and finds that on the clipboard, not a percent-encoded address.
TEST(DirOpen, AFailedOpenNamesAndCopiesTheFolderItself) {
    TempDir dir;
    MakeFolders(dir, {"含 空格"});
    // The base services open nothing, so the open fails and the fallback path runs.
    auto previous = SetPlatformServices(std::make_unique<PlatformServices>()); // opens nothing
    QStringList shown;
    // The observer records the text of each message box instead of letting it be shown.
    SetMessageBoxObserver([&](const ShownMessageBox& box) { shown << box.text; });
    EXPECT_FALSE(OpenFolderInFileManager(dir.File(QStringLiteral("含 空格"))));
    SetMessageBoxObserver(nullptr);
    // The clipboard is read through the test's services before they are replaced.
    const QString clipboard = Platform().ClipboardText();
    SetPlatformServices(std::move(previous));

    const QString folder = dir.File(QStringLiteral("含 空格/"));
    EXPECT_EQ(clipboard, folder);
    ASSERT_EQ(shown.size(), 1);
    // The message joins the failure text, the folder path with its trailing slash, and the hint,
    // separated by CRLF pairs.
    EXPECT_EQ(shown[0], QStringLiteral("打开失败：") + folder +
                            QStringLiteral("\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！"));
}

TEST(DirOpen, AFolderWhoseNameIsNotUtf8OpensByItsBytes) {
    RawTempDir dir;
    RawFolders(dir, {"o\xFF"});
    auto services = std::make_unique<RecordingShell>();
    RecordingShell* shell = services.get();
    auto previous = SetPlatformServices(std::move(services));
    EXPECT_TRUE(OpenFolderInFileManager(dir.Path() + DecodeFileName("o\xFF")));
    const QStringList opened = shell->opened;
    SetPlatformServices(std::move(previous));
    ASSERT_EQ(opened.size(), 1);
    // The raw byte survives only in encoded form, so both sides are compared as percent-encoded
    // URLs. Decoding them would lose the byte. toPercentEncoding("/") keeps the slashes literal,
    // as a file URL does.
    EXPECT_EQ(QUrl::fromEncoded(opened[0].toLatin1()).toEncoded(QUrl::FullyEncoded),
              "file://" + Raw(dir, "o\xFF/").toPercentEncoding("/"));
}

TEST(DirTrash, AFolderGoesToTheUsersTrash) {
    TempDir dir;
    MakeFolders(dir, {"data", "doomed/inner"});
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME pointed into the temporary folder, the home trash is made at data/Trash
    // inside it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
    const bool moved = RealMoveToTrash(dir.File(QStringLiteral("doomed/")));
    // Something that is not there cannot be trashed (asked of the test's own trash too: the
    // machine's user's is never touched).
    const bool movedAgain = RealMoveToTrash(dir.File(QStringLiteral("doomed/")));
    // The variable is restored before the checks, for the same reason as in the system folders
    // test.
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(PathExists(dir.File(QStringLiteral("doomed"))));
    // The entry keeps its own name and its content under Trash/files.
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("data/Trash/files/doomed/inner"))).isDir());
    EXPECT_FALSE(movedAgain);
}

// A name Qt cannot spell goes to the trash by its bytes, and its look-alike stays.
TEST(DirTrash, AFolderWhoseNameIsNotUtf8GoesToTheTrashAlone) {
    RawTempDir dir;
    MakeFolders(dir, {"data"});
    RawFolders(dir, {"doomed\xFF", "doomed\xFF/inner", "doomed\xEF\xBF\xBD"});
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
    // The decoded name must reach the raw bytes on disk, and its look-alike neighbour must not be
    // moved.
    const bool moved =
        RealMoveToTrash(dir.Path() + DecodeFileName("doomed\xFF") + QLatin1Char('/'));
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(RawIsFolder(dir, "doomed\xFF"));
    EXPECT_TRUE(RawIsFolder(dir, "doomed\xEF\xBF\xBD"));
    EXPECT_TRUE(RawIsFolder(dir, "data/Trash/files/doomed\xFF/inner"));
    // The description takes the entry's raw name plus ".trashinfo" under Trash/info.
    const QByteArray infoName = Raw(dir, "data/Trash/info/doomed\xFF.trashinfo");
    struct stat st {};
    ASSERT_EQ(::stat(infoName.constData(), &st), 0);
    QFile text;
    // The file is opened by its bytes, and QFile takes over the descriptor. AutoCloseHandle makes
    // QFile close the descriptor when it is done.
    const int fd = ::open(infoName.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(text.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle));
    const QByteArray content = text.readAll();
    EXPECT_TRUE(content.startsWith("[Trash Info]\nPath="));
    // The Path line holds the full original path, percent-encoded from its bytes with the slashes
    // kept.
    EXPECT_TRUE(content.contains("Path=" + Raw(dir, "doomed\xFF").toPercentEncoding("/") + '\n'));
    EXPECT_TRUE(content.contains("\nDeletionDate="));

    // A second entry of that name keeps the first one in the trash.
    RawFolders(dir, {"doomed\xFF"});
    // The variable was put back above, so it is pointed at the test's data folder again for the
    // second trashing.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
    // This call gives no trailing slash. The same name already sits in the trash, so the new entry
    // takes the suffix ".1" and the first entry is kept.
    EXPECT_TRUE(RealMoveToTrash(dir.Path() + DecodeFileName("doomed\xFF")));
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_TRUE(RawIsFolder(dir, "data/Trash/files/doomed\xFF/inner"));
    EXPECT_TRUE(RawIsFolder(dir, "data/Trash/files/doomed\xFF.1"));
}

TEST(DirTrash, AUserWithoutADataFolderYetStillGetsTheTrash) {
    // A fresh account has no ~/.local/share: the trash must be made there, not in the
    // working folder.
    TempDir dir, work;
    MakeFolders(dir, {"doomed"});
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    const QString oldWork = QDir::currentPath();
    // fresh/share does not exist yet. The trash and its parents must be made there.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("fresh/share"))));
    // Changing into an empty working folder makes any trash wrongly made relative to it visible
    // below.
    QDir::setCurrent(work.Path());
    const bool moved = RealMoveToTrash(dir.File(QStringLiteral("doomed/")));
    QDir::setCurrent(oldWork);
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("fresh/share/Trash/files/doomed"))).isDir());
    // No "files" folder may appear in the working folder.
    EXPECT_FALSE(PathExists(work.File(QStringLiteral("files"))));
}

// Puts back the trash's place and the working folder a test changed.
struct RestoreDataHomeAndWork {
    // Both values are captured when the struct is made. The destructor puts them back even when an
    // ASSERT ends the test early.
    QByteArray data = qgetenv("XDG_DATA_HOME");
    QString work = QDir::currentPath();
    ~RestoreDataHomeAndWork() {
        QDir::setCurrent(work);
        if (data.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", data);
    }
};

// A home trash that cannot be made moves nothing anywhere (Qt would move the entry into
// "files" under the working folder), and says what stood in the way.
TEST(DirTrash, ATrashThatCannotBeMadeMovesNothingAndSaysWhy) {
    RestoreDataHomeAndWork restore;
    // Each of the three trash folders is blocked by a plain file, once for a UTF-8 name and once
    // for a name that is not UTF-8. That gives six cases.
    for (const char* blocker : {"data/Trash", "data/Trash/files", "data/Trash/info"}) {
        for (const QByteArray& name : {QByteArray("doomed"), QByteArray("doomed\xFF")}) {
            SCOPED_TRACE(std::string(blocker) + " " + name.toStdString());
            // Fresh folders are made for each case, so no case sees what another one left.
            RawTempDir dir, work;
            RawFolders(dir, {name});
            ASSERT_TRUE(dir.Write(QString::fromUtf8(blocker), "not a folder"));
            qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
            QDir::setCurrent(work.Path());
            QString reason;
            const bool moved = RealMoveToTrash(dir.Path() + DecodeFileName(name) + '/', &reason);
            // The working folder is restored right after the call, before any check can stop the
            // loop body.
            QDir::setCurrent(restore.work);
            EXPECT_FALSE(moved);
            EXPECT_TRUE(RawIsFolder(dir, name));
            // The working folder must stay wholly empty, counting hidden and system entries, so
            // nothing was moved into it either.
            EXPECT_TRUE(QDir(work.Path())
                            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System));
            // The reason must name the exact path that stood in the way.
            EXPECT_TRUE(reason.contains(dir.File(QString::fromUtf8(blocker))))
                << reason.toStdString();
            // The blocking file keeps its content, so it was neither replaced nor removed.
            EXPECT_EQ(dir.Read(QString::fromUtf8(blocker)), QByteArray("not a folder"));
        }
    }
}

// A folder nothing may write into, root included: a read-only file system mounted there
// where the process may mount one, else (any user but root) folders without write
// permission. fill makes what it holds first.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const QString& path, const std::function<void()>& fill)
        : path_(EncodeFileName(path)) {
        ::mkdir(path_.constData(), 0700);
        // Mounting tmpfs needs the privilege to mount. Where it succeeds, fill writes into the
        // still writable tmpfs before it is made read-only.
        if (::mount("tarnwick-test", path_.constData(), "tmpfs", 0, "size=256k") == 0) {
            mounted_ = true;
            fill();
            ready_ =
                ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else if (::geteuid() != 0) {
            fill();
            ready_ = Chmod(0500);
        }
    }
    ~ReadOnlyFolder() {
        // A lazy detach drops the tmpfs and everything fill made in it, leaving the empty mount
        // folder behind for TempDir.
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
        else
            Chmod(0700);
    }
    bool Ready() const { return ready_; }

private:
    // Every folder in it and itself; children before their parent, so a walk that takes
    // the permission away still reaches them all.
    bool Chmod(mode_t mode) const {
        // nftw takes a plain function pointer, so the lambda cannot capture. The mode is handed
        // over through this static instead.
        static mode_t wanted;
        wanted = mode;
        return ::nftw(
                   path_.constData(),
                   [](const char* p, const struct stat*, int type, struct FTW*) {
                       // Only folders change mode. FTW_D comes from a walk that visits a parent
                       // first, and FTW_DP from one that visits children first. Files are left
                       // alone.
                       return type == FTW_DP || type == FTW_D ? ::chmod(p, wanted) : 0;
                   },
                   16, mode == 0700 ? FTW_PHYS : FTW_PHYS | FTW_DEPTH) == 0;
    }
    QByteArray path_;
    bool mounted_ = false, ready_ = false;
};

// A trash or an entry on a read-only file system fails at once (Qt would wait forever for
// a description it cannot write) and says which folder cannot be written.
TEST(DirTrash, AReadOnlyTrashOrEntryFailsAtOnceAndSaysWhy) {
    RestoreDataHomeAndWork restore;
    TempDir dir, work;
    QDir::setCurrent(work.Path());
    MakeFolders(dir, {"doomed", "home"});
    {
        // fill makes the trash's folders before the data folder becomes read-only.
        ReadOnlyFolder data(dir.File(QStringLiteral("data")), [&dir] {
            MakeFolders(dir, {"data/Trash/files", "data/Trash/info"});
        });
        // The test is skipped when neither a read-only mount nor a permission change is possible,
        // as for root without the right to mount.
        if (!data.Ready()) GTEST_SKIP() << "no folder here is read-only for this user";
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("data"))));
        QString reason;
        // The entry stays in place, and the reason names the Trash/files folder that cannot be
        // written.
        EXPECT_FALSE(RealMoveToTrash(dir.File(QStringLiteral("doomed/")), &reason));
        EXPECT_TRUE(IsExistingFolder(dir.File(QStringLiteral("doomed"))));
        EXPECT_TRUE(reason.contains(dir.File(QStringLiteral("data/Trash/files"))) &&
                    reason.contains(QStringLiteral("无法写入")))
            << reason.toStdString();
    }
    {
        ReadOnlyFolder ro(dir.File(QStringLiteral("ro")),
                          [&dir] { MakeFolders(dir, {"ro/doomed"}); });
        // If the first part ran, the same means serve here too, so this is asserted rather than
        // skipped.
        ASSERT_TRUE(ro.Ready());
        // This home has no trash yet, and the trash can be made in it. Only the entry's own
        // read-only folder can make the move fail.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.File(QStringLiteral("home"))));
        QString reason;
        EXPECT_FALSE(RealMoveToTrash(dir.File(QStringLiteral("ro/doomed/")), &reason));
        EXPECT_TRUE(IsExistingFolder(dir.File(QStringLiteral("ro/doomed"))));
        EXPECT_TRUE(reason.contains(dir.File(QStringLiteral("ro/"))) &&
                    reason.contains(QStringLiteral("无法写入")))
            << reason.toStdString();
    }
    // After both failures, nothing reached the working folder.
    EXPECT_TRUE(QDir(work.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(DirFavourites, NumbersStayDistinctWithinOneSecond) {
    // With the clock fixed, each new number starts at this second.
    SetDirTreeClockForTesting([] { return int64_t(1700000000); });
    rg_VelmarPeiZhiLei config;
    const QString section = FavouritesSection(QStringLiteral("目录树"));
    // The section is the tree's name followed by "_收藏夹".
    EXPECT_EQ(section, QStringLiteral("目录树_收藏夹"));
    EXPECT_EQ(NextFavouriteNumber(config, section), 1700000000);
    config.SetValue(section, QStringLiteral("1700000000名称"), QStringLiteral("a"));
    config.SetValue(section, QStringLiteral("1700000001路径"), QStringLiteral("/b/"));
    // 1700000000 and 1700000001 are both taken, one by a name key and one by a path key. Either
    // suffix counts, so the next free number is 1700000002.
    EXPECT_EQ(NextFavouriteNumber(config, section), 1700000002);
    // The real clock is put back so that later tests are not affected.
    SetDirTreeClockForTesting(nullptr);

    struct Case {
        const char* key;
        int32_t n;
    } cases[] = {{"1700000000名称", 1700000000},
                 {"12x名称", 12},
                 {"名称", 0},
                 {"abc名称", 0},
                 {"99999999999名称", INT32_MAX}};
    // Only the leading digits count. "12x名称" gives 12, and a key without leading digits gives 0. A
    // number past the int32 range is clamped to INT32_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(FavouriteNumberOfKey(QString::fromUtf8(c.key)), c.n) << c.key;
}

} // namespace
