#pragma once
// Temporary folders and reads by the bytes of file names, for names that are not UTF-8
// (which Qt's file classes would spell with U+FFFD, naming a look-alike).
#include <QByteArray>
#include <QList>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "support/temp_dir.h"

namespace testsupport {

// A temporary folder removed by the bytes of its names: the temporary folder's own clean-up
// spells names through UTF-8 and leaves the others behind.
class RawTempDir : public TempDir {
public:
    ~RawTempDir() {
        ::nftw(
            Raw("").constData(),
            [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    // A relative name given by its bytes, as the file system spells it.
    QByteArray Raw(const QByteArray& relative) const { return EncodeFileName(Path()) + relative; }
    // The same as the program spells it.
    QString Named(const QByteArray& relative) const { return Path() + DecodeFileName(relative); }
    bool MakeFolder(const QByteArray& relative) const {
        return ::mkdir(Raw(relative).constData(), 0700) == 0;
    }
};

// The names in a folder by their bytes, sorted.
inline QList<QByteArray> RawEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0) names << e->d_name;
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes, or "(missing)".
inline QByteArray RawRead(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(missing)";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Creates or replaces a file by the bytes of its name.
inline bool RawWrite(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// The entry's stat (not following a link), zeroed when there is none.
inline struct stat RawStat(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) st = {};
    return st;
}

// The "text/uri-list" a file manager offers for a drag of these paths (given by their
// bytes): each path percent-encoded, byte by byte, one a line.
inline QByteArray FileUriList(const QList<QByteArray>& paths) {
    QByteArray list;
    for (const QByteArray& path : paths)
        list += "file://" + path.toPercentEncoding("/") + "\r\n";
    return list;
}

// Paths given by their bytes, one a line, each byte that is not plain ASCII as %XX: readable
// in a failure message.
inline std::string Spelt(const QList<QByteArray>& paths) {
    QByteArray text;
    for (const QByteArray& path : paths)
        text += path.toPercentEncoding("/ ") + '\n';
    return text.toStdString();
}

} // namespace testsupport
