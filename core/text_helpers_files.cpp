// File search, mount points and the clock seed.
#include "core/text_helpers.h"

#include <QFile>
#include <QSet>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/base/clock.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

namespace {
QChar Fold(QChar c) {
    return c.toCaseFolded();
}

// Wildcard match of a whole name: "*" any run, "?" one code unit, letters case-blind.
bool WildcardMatch(const QString& pattern, const QString& name) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || Fold(pattern[p]) == Fold(name[n]))) {
            ++p, ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool IsFolderEntry(const QByteArray& dirPath, const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
    struct stat st {};
    const QByteArray full = dirPath + e->d_name;
    return ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls visit(name, isFolder) for each entry of dir that is neither ".", ".." nor hidden,
// until visit returns false.
template <class Visit> void ForEachEntry(const QString& dir, Visit visit) {
    QByteArray path = QFile::encodeName(EnsureTrailingBackslash(dir));
    std::unique_ptr<DIR, DirCloser> d(::opendir(path.constData()));
    if (!d) return;
    while (const dirent* e = ::readdir(d.get())) {
        if (e->d_name[0] == '.') continue; // ".", ".." and hidden entries
        if (!visit(QFile::decodeName(e->d_name), IsFolderEntry(path, e))) return;
    }
}

// Mount paths in /proc/self/mounts write blanks and backslashes as octal escapes.
QString UnescapeMountPath(const QByteArray& raw) {
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() + 0 && raw[i + 1] >= '0' && raw[i + 1] <= '3') {
            out += char((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
            i += 3;
        } else {
            out += raw[i];
        }
    }
    return QFile::decodeName(out);
}

bool IsRealFileSystem(const QByteArray& device, const QByteArray& type) {
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "sshfs", "fuse.sshfs"};
    static const QSet<QByteArray> pseudo = {"squashfs", "tmpfs",   "devtmpfs", "proc",
                                            "sysfs",    "overlay", "autofs",   "iso9660x"};
    if (pseudo.contains(type)) return false;
    return device.startsWith("/dev/") || network.contains(type);
}
} // namespace

bool FolderHasSubfolders(const QString& folder) {
    bool found = false;
    ForEachEntry(folder, [&](const QString&, bool isFolder) {
        found = isFolder;
        return !found;
    });
    return found;
}

int FindFilesMulti(const QString& folder, const QString& patterns, QStringList& result,
                   bool foldersOnly) {
    result.clear();
    if (folder.isEmpty()) return 0;
    const QString base = EnsureTrailingBackslash(folder);
    QStringList list;
    for (const QString& piece : SplitText(patterns, QStringLiteral("|"))) {
        const QString t = FrameworkTrim(piece);
        if (!t.isEmpty()) list << t;
    }
    QSet<QString> seen;
    const bool dedupe = list.size() >= 2;
    for (const QString& pattern : list) {
        // A pattern may name a sub-folder; the entries are still listed as folder + name.
        const QString searchPath = base + pattern;
        const QString dir = PathFolder(searchPath);
        const QString namePattern = PathFileName(searchPath);
        ForEachEntry(dir, [&](const QString& name, bool isFolder) {
            if (isFolder != foldersOnly || !WildcardMatch(namePattern, name)) return true;
            if (dedupe) {
                if (seen.contains(name)) return true;
                seen.insert(name);
            }
            result << base + name;
            return true;
        });
    }
    return int(result.size());
}

QStringList ListLogicalDrives() {
    QStringList roots{QStringLiteral("/")};
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = mounts.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 3 || !IsRealFileSystem(f[0], f[2])) continue;
            const QString root = EnsureTrailingBackslash(UnescapeMountPath(f[1]));
            if (!roots.contains(root)) roots << root;
        }
    }
    roots << QString(); // the system's list ends with an empty entry
    return roots;
}

void SeedRandomFromClock() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    uint32_t seed = uint32_t(int64_t(now) + local.tm_gmtoff) + uint32_t(::gettid());
    if (seed == 0) seed = uint32_t(GetTickCount64());
    RandomSeeded() = true;
    RandomSeed(seed);
}
