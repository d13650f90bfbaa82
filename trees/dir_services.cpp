#include "trees/dir_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/config_store.h"
#include "core/desktop_calls.h"
#include "core/file_listing.h"
#include "core/file_names.h"
#include "core/file_search.h"
#include "core/text_files.h"
#include "core/text_values.h"
#include "framework/base/paths.h"
#include "framework/base/platform_services.h"

namespace {

QString HomeFolder() {
    return EnsureTrailingBackslash(QDir::homePath());
}

// A standard location that exists, else the home folder.
QString LocationOrHome(QStandardPaths::StandardLocation where) {
    const QString path = QStandardPaths::writableLocation(where);
    if (!path.isEmpty() && QFileInfo(path).isDir()) return EnsureTrailingBackslash(path);
    return HomeFolder();
}

// Device node (resolved) -> label, from the desktop's /dev/disk/by-label links.
QHash<QString, QString> DeviceLabels() {
    QHash<QString, QString> labels;
    QDir dir(QStringLiteral("/dev/disk/by-label"));
    const QFileInfoList links =
        dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& link : links)
        labels.insert(link.canonicalFilePath(),
                      DecodeEscapedName(QFile::encodeName(link.fileName())));
    return labels;
}

bool SizeReadable(const QString& mountPoint) {
    struct statvfs st {};
    return ::statvfs(EncodeFileName(mountPoint).constData(), &st) == 0;
}

bool IsFolderPath(const QString& path) {
    return IsFolderBytes(EncodeFileName(path));
}

// Makes one folder of the home trash unless it is there; false says why. The folders that
// receive entries must take them too: Qt waits forever for a description it cannot write.
bool MakeTrashFolder(const QByteArray& folder, bool receives, QString& why) {
    int error = ::mkdir(folder.constData(), 0700) == 0 ? 0 : errno;
    if (error != 0 && !IsFolderBytes(folder)) {
        why = QStringLiteral("无法创建回收站文件夹“%1”：%2")
                  .arg(DecodeFileName(folder), qt_error_string(error == EEXIST ? ENOTDIR : error));
        return false;
    }
    if (!receives || ::access(folder.constData(), W_OK | X_OK) == 0) return true;
    error = errno;
    why = QStringLiteral("回收站文件夹“%1”无法写入：%2")
              .arg(DecodeFileName(folder), qt_error_string(error));
    return false;
}

// The desktop's home trash (the freedesktop.org layout Qt uses too), for names Qt's file
// classes cannot spell: the entry is renamed into Trash/files and described in Trash/info,
// folders that exist already.
bool MoveToHomeTrash(const QByteArray& trashFolder, const QString& path, QString& why) {
    const QByteArray trash = trashFolder + '/';
    const QByteArray from = EncodeFileName(RemoveTrailingBackslash(path));
    struct stat st {};
    if (!from.startsWith('/') || ::lstat(from.constData(), &st) != 0) {
        why = qt_error_string(from.startsWith('/') ? errno : ENOENT);
        return false;
    }
    const QByteArray base = from.mid(from.lastIndexOf('/') + 1);
    for (int i = 0; i < 1000; ++i) {
        const QByteArray name = i == 0 ? base : base + '.' + QByteArray::number(i);
        const QByteArray info = trash + "info/" + name + ".trashinfo";
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            why = qt_error_string(errno);
            return false;
        }
        // An entry left in files/ without its description also takes the name.
        if (::lstat((trash + "files/" + name).constData(), &st) == 0) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const QByteArray text = "[Trash Info]\nPath=" + from.toPercentEncoding("/") +
                                "\nDeletionDate=" +
                                QDateTime::currentDateTime()
                                    .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))
                                    .toLatin1() +
                                '\n';
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        if (written &&
            RenameWithoutReplacing(DecodeFileName(from), DecodeFileName(trash + "files/" + name)))
            return true;
        why = qt_error_string(errno);
        ::unlink(info.constData());
        return false;
    }
    why = qt_error_string(EEXIST);
    return false;
}

std::unique_ptr<DirTreeRoots>& Installed() {
    static std::unique_ptr<DirTreeRoots> roots;
    return roots;
}

std::function<int64_t()>& ClockHook() {
    static std::function<int64_t()> hook;
    return hook;
}

int FoldedUnit(QChar c) {
    return c.toCaseFolded().unicode();
}

} // namespace

// ---- roots ------------------------------------------------------------------------------

QString DirTreeRoots::DesktopFolder() const {
    return LocationOrHome(QStandardPaths::DesktopLocation);
}

QString DirTreeRoots::DocumentsFolder() const {
    return LocationOrHome(QStandardPaths::DocumentsLocation);
}

QList<DirMount> DirTreeRoots::Mounts() const {
    const QHash<QString, QString> labels = DeviceLabels();
    QList<DirMount> mounts;
    for (const MountEntry& m : ListDriveMounts()) {
        if (!SizeReadable(m.mountPoint)) continue;
        DirMount mount;
        mount.mountPoint = m.mountPoint;
        mount.label = labels.value(QFileInfo(m.device).canonicalFilePath());
        mount.holdsRoot = m.mountPoint == QLatin1String("/");
        mounts << mount;
    }
    return mounts;
}

QStringList DirTreeRoots::SystemFolders() const {
    const QString home = HomeFolder();
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = home + QStringLiteral(".local/share");
    dataHome = EnsureTrailingBackslash(dataHome);
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = home + QStringLiteral(".config");
    configHome = EnsureTrailingBackslash(configHome);
    const QString userFonts = dataHome + QStringLiteral("fonts/");
    return {home,
            QFileInfo(userFonts).isDir() ? userFonts : QStringLiteral("/usr/share/fonts/"),
            dataHome + QStringLiteral("applications/"),
            QStringLiteral("/usr/share/applications/"),
            configHome + QStringLiteral("autostart/"),
            dataHome,
            QStringLiteral("/usr/"),
            QStringLiteral("/usr/lib/"),
            EnsureTrailingBackslash(QDir::tempPath())};
}

bool DirTreeRoots::MoveToTrash(const QString& path, QString* reason) const {
    QString unused;
    QString& why = reason ? *reason : unused;
    // Qt makes the home trash inside the user's data folder only when that folder exists;
    // without it the "trash" lands in the working folder. A fresh account has none yet.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) {
        why = QStringLiteral("无法创建回收站所在的文件夹“%1”").arg(data);
        return false;
    }
    // When Qt cannot make the home trash, it moves the entry into "files" under the working
    // folder: the trash is made here first, and what stops it is named.
    const QByteArray trash = EncodeFileName(EnsureTrailingBackslash(data)) + "Trash";
    if (!MakeTrashFolder(trash, false, why) || !MakeTrashFolder(trash + "/files", true, why) ||
        !MakeTrashFolder(trash + "/info", true, why))
        return false;
    // Qt spells a name through UTF-8; a name it would spell otherwise could send another
    // entry to the trash.
    if (QFile::encodeName(path) != EncodeFileName(path)) return MoveToHomeTrash(trash, path, why);
    const QString entry = RemoveTrailingBackslash(path);
    QFile file(entry);
    if (file.moveToTrash()) return true;
    why = file.errorString();
    // An entry on a read-only file system fails as a move across devices: its folder says
    // more.
    const QString folder = entry.left(entry.lastIndexOf(QLatin1Char('/')) + 1);
    if (!folder.isEmpty() && ::access(EncodeFileName(folder).constData(), W_OK | X_OK) != 0)
        why = QStringLiteral("“%1”无法写入：%2").arg(folder, qt_error_string(errno));
    return false;
}

DirTreeRoots& DirRoots() {
    static DirTreeRoots real;
    return Installed() ? *Installed() : real;
}

std::unique_ptr<DirTreeRoots> SetDirRoots(std::unique_ptr<DirTreeRoots> roots) {
    std::unique_ptr<DirTreeRoots> old = std::move(Installed());
    Installed() = std::move(roots);
    return old;
}

QString MountCaption(const DirMount& mount) {
    return mount.label + QStringLiteral(" (") + mount.mountPoint + QLatin1Char(')');
}

QStringList SystemFolderCaptions() {
    return {QStringLiteral("我的收藏夹"),   QStringLiteral("系统字体"),
            QStringLiteral("开始菜单组"),   QStringLiteral("程序菜单组"),
            QStringLiteral("启动菜单组"),   QStringLiteral("程序数据目录"),
            QStringLiteral("系统安装目录"), QStringLiteral("系统库目录"),
            QStringLiteral("临时文件目录")};
}

// ---- listing ----------------------------------------------------------------------------

bool NaturalNameLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        const QChar ca = a[i], cb = b[j];
        if (ca.isDigit() && cb.isDigit() && ca.unicode() < 128 && cb.unicode() < 128) {
            // Compare digit runs by value: skip leading zeros, then by length, then digits.
            qsizetype si = i, sj = j;
            while (si < na && a[si] == QLatin1Char('0'))
                ++si;
            while (sj < nb && b[sj] == QLatin1Char('0'))
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < na && a[ei].isDigit() && a[ei].unicode() < 128)
                ++ei;
            while (ej < nb && b[ej].isDigit() && b[ej].unicode() < 128)
                ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k];
            i = ei;
            j = ej;
            continue;
        }
        const int fa = FoldedUnit(ca), fb = FoldedUnit(cb);
        if (fa != fb) return fa < fb;
        ++i;
        ++j;
    }
    if ((i < na) != (j < nb)) return j < nb;
    // Equal when case and leading zeros are ignored: fall back to the code units so the
    // order is total and stable from run to run.
    return a < b;
}

QList<SubfolderEntry> ListVisibleSubfolders(const QString& folder) {
    QList<SubfolderEntry> list;
    FolderListing listing(folder);
    while (listing.Next()) {
        if (!listing.IsFolder()) continue;
        SubfolderEntry entry;
        entry.name = listing.Name();
        entry.hasSubfolder = HasVisibleSubfolderAt(listing.Fd(), listing.RawName());
        list << std::move(entry);
    }
    std::sort(list.begin(), list.end(), [](const SubfolderEntry& x, const SubfolderEntry& y) {
        return NaturalNameLess(x.name, y.name);
    });
    return list;
}

bool PathExists(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    return ::stat(EncodeFileName(path).constData(), &st) == 0;
}

bool IsExistingFolder(const QString& path) {
    return !path.isEmpty() && IsFolderPath(path);
}

bool FolderHasVisibleSubfolder(const QString& folder) {
    return !folder.isEmpty() && FolderHasSubfolders(folder);
}

bool MakeFolder(const QString& path) {
    return !path.isEmpty() &&
           ::mkdir(EncodeFileName(RemoveTrailingBackslash(path)).constData(), 0777) == 0;
}

// ---- file operations --------------------------------------------------------------------

bool IsAcceptableFolderName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool RenameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray a = EncodeFileName(RemoveTrailingBackslash(from));
    const QByteArray b = EncodeFileName(RemoveTrailingBackslash(to));
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace flag: look first (a small window remains).
    struct stat st {};
    if (::lstat(b.constData(), &st) == 0) return false;
    return ::rename(a.constData(), b.constData()) == 0;
}

bool OpenFolderInFileManager(const QString& path) {
    if (path.isEmpty()) return false;
    // The shell gets a file address, its bytes percent-encoded as the file system has them;
    // a failure names the folder as the user knows it, and that is what goes on the
    // clipboard, not the encoded address.
    if (!QDir::isAbsolutePath(path) || !IsExistingFolder(path)) {
        ReportOpenFailure(path);
        return false;
    }
    const QString folder = EnsureTrailingBackslash(path);
    if (Platform().ShellOpen(QStringLiteral("file://") +
                             QString::fromLatin1(EncodeFileName(folder).toPercentEncoding("/"))))
        return true;
    ReportOpenFailure(folder);
    return false;
}

// ---- favourites -------------------------------------------------------------------------

QString FavouritesSection(const QString& treeName) {
    return treeName + QStringLiteral("_收藏夹");
}

int32_t NextFavouriteNumber(const rg_VelmarPeiZhiLei& config, const QString& section) {
    int64_t n = DirTreeUnixTime();
    const QString missing = QStringLiteral("\x01");
    auto used = [&](int64_t v) {
        const QString k = QString::number(v);
        return config.GetValue(section, k + QStringLiteral("名称"), missing) != missing ||
               config.GetValue(section, k + QStringLiteral("路径"), missing) != missing;
    };
    while (used(n) && n < INT32_MAX)
        ++n;
    return int32_t(n);
}

int32_t FavouriteNumberOfKey(const QString& key) {
    const qsizetype end = key.indexOf(QStringLiteral("名称"));
    const QStringView head = QStringView(key).left(end < 0 ? key.size() : end);
    // The key starts with the digits themselves: no blank or sign before them counts.
    if (head.isEmpty() || head[0] < QLatin1Char('0') || head[0] > QLatin1Char('9')) return 0;
    return ReadLeadingInt(head);
}

int64_t DirTreeUnixTime() {
    if (ClockHook()) return ClockHook()();
    return int64_t(std::time(nullptr));
}

void SetDirTreeClockForTesting(std::function<int64_t()> hook) {
    ClockHook() = std::move(hook);
}
