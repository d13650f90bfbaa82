/*
 * Reads folders and the mount table through POSIX calls. A FolderListing opens a folder by path or
 * relative to an open folder's descriptor, and each Next call skips entries whose names start with
 * a dot, then settles whether the entry is a folder before returning it. Mount lines are split
 * into fields, unescaped, filtered to local device-backed file systems mounted on folders, and
 * returned with the root mount first. Paths reach the system spelt by EncodeFileName, and names
 * come back through DecodeFileName.
 */
#include "core/file_listing.h"

#include <QFile>
#include <QSet>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/text_files.h"

namespace {

DIR* OpenFolderAt(int parentFd, const char* name) {
    // O_DIRECTORY makes the open fail on anything but a folder or a link to one, so a file name
    // yields nullptr; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    // fdopendir takes over the descriptor only on success, so on failure it has to be closed here
    // or it would leak.
    if (!dir) ::close(fd);
    return dir;
}

bool IsFolderEntry(int dirFd, const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    // Some file systems leave d_type as DT_UNKNOWN. For those, and for links, fstatat without
    // AT_SYMLINK_NOFOLLOW follows the link, so a link to a folder counts as a folder and a
    // dangling link does not.
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
    struct stat st {};
    return ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// ---- folders ----------------------------------------------------------------------------

FolderListing::FolderListing(const QString& folder)
    : dir_(folder.isEmpty() ? nullptr
                            : OpenFolderAt(AT_FDCWD, EncodeFileName(folder).constData())) {}

FolderListing::FolderListing(int parentFd, const char* name) : dir_(OpenFolderAt(parentFd, name)) {}

FolderListing::~FolderListing() {
    if (dir_) ::closedir(dir_);
}

bool FolderListing::Next() {
    if (!dir_) return false;
    while ((entry_ = ::readdir(dir_)) != nullptr) {
        if (entry_->d_name[0] == '.') continue; // ".", ".." and hidden entries
        isFolder_ = IsFolderEntry(Fd(), entry_);
        return true;
    }
    return false;
}

QString FolderListing::Name() const {
    return DecodeFileName(QByteArray(entry_->d_name));
}

int FolderListing::Fd() const {
    return dir_ ? ::dirfd(dir_) : -1;
}

bool HasVisibleSubfolderAt(int parentFd, const char* name) {
    FolderListing listing(parentFd, name);
    while (listing.Next())
        if (listing.IsFolder()) return true;
    return false;
}

// ---- mounts -----------------------------------------------------------------------------

QString DecodeEscapedName(const QByteArray& raw) {
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A hex escape needs the backslash, "x" and two digits. If the digits do not parse, the
        // octal test below fails as well, and the backslash is copied as it stands.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int v = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        // Keeping the first digit at 0..3 keeps the value at most 255. For example, "\040" gives
        // 0*64 + 4*8 + 0 = 32, a blank.
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3' &&
            raw[i + 2] >= '0' && raw[i + 2] <= '7' && raw[i + 3] >= '0' && raw[i + 3] <= '7') {
            out += char((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += raw[i];
    }
    return DecodeFileName(out);
}

QList<MountEntry> ParseMountTable(const QByteArray& table) {
    QList<MountEntry> mounts;
    for (const QByteArray& line : table.split('\n')) {
        // Names in the table escape their blanks, so the first three fields are device, mount
        // point and type. Shorter lines, such as the empty one after the final line break, are
        // skipped.
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3) continue;
        mounts << MountEntry{DecodeEscapedName(f[0]), DecodeEscapedName(f[1]), f[2]};
    }
    return mounts;
}

bool IsLocalRealFileSystem(const MountEntry& mount) {
    static const QSet<QByteArray> pseudo = {"squashfs", "tmpfs",   "devtmpfs", "proc",
                                            "sysfs",    "ramfs",   "autofs",   "devpts",
                                            "cgroup",   "cgroup2", "overlay",  "nsfs"};
    const QByteArray& type = mount.type;
    if (pseudo.contains(type)) return false;
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" ||
        type == "9p" || (type.startsWith("fuse.") && type != "fuseblk"))
        return false;
    return mount.device.startsWith(QLatin1String("/dev/"));
}

QList<MountEntry> ListDriveMounts() {
    // "/" is always there, whatever file system holds it (an overlay in a container).
    MountEntry root{QString(), QStringLiteral("/"), QByteArray()};
    QList<MountEntry> others;
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (file.open(QIODevice::ReadOnly)) {
        QSet<QString> seen;
        for (MountEntry& m : ParseMountTable(file.readAll())) {
            // The last mount on "/" is the one in use.
            if (m.mountPoint == QLatin1String("/")) {
                root = std::move(m);
                continue;
            }
            if (!IsLocalRealFileSystem(m) || seen.contains(m.mountPoint)) continue;
            // Bind mounts of single files (containers mount /etc/hosts so) are no folders.
            if (!IsFolderBytes(EncodeFileName(m.mountPoint))) continue;
            seen.insert(m.mountPoint);
            others << std::move(m);
        }
    }
    // The root comes first even when the table cannot be read; it then has an empty device and
    // type.
    others.prepend(std::move(root));
    return others;
}
