#include "core/text_files.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/charset.h"
#include "core/file_names.h"
#include "framework/base/text.h"

namespace {

std::mutex& WriteFaultLock() {
    static std::mutex lock;
    return lock;
}
std::function<bool(const QString&)>& WriteFault() {
    static std::function<bool(const QString&)> fault;
    return fault;
}

bool WriteFaultFor(const QString& path) {
    std::function<bool(const QString&)> fault;
    {
        std::lock_guard<std::mutex> guard(WriteFaultLock());
        fault = WriteFault();
    }
    return fault && fault(path);
}

// The bytes, or (under the test fault) only their first half and a failure.
bool WriteAll(int fd, const QString& path, const QByteArray& bytes) {
    if (WriteFaultFor(path)) {
        WriteFully(fd, bytes.constData(), bytes.size() / 2);
        return false;
    }
    return WriteFully(fd, bytes.constData(), bytes.size());
}

// The whole file by the bytes of its name, of any size; nothing when it cannot be read or is
// no regular file (a pipe's open would wait for a writer, a device's content never ends).
QByteArray ReadAllBytes(const QString& path) {
    QByteArray bytes;
    ReadRegularFile(path, std::numeric_limits<qint64>::max(), bytes);
    return bytes;
}

// Makes a folder and every missing folder above it, by the bytes of their names. `made`
// receives the folders this call created, outermost first, also when it fails part-way.
bool MakeFolderChain(const QByteArray& folder, std::vector<QByteArray>& made) {
    if (IsFolderBytes(folder)) return true;
    for (qsizetype at = folder.indexOf('/', 1);; at = folder.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? folder : folder.left(at);
        if (::mkdir(part.constData(), 0777) == 0)
            made.push_back(part);
        else if (errno != EEXIST)
            return false;
        if (at < 0) break;
    }
    return IsFolderBytes(folder);
}

// Takes back the folders a failed write made, deepest first. rmdir leaves a folder that
// something else has filled meanwhile; a folder that was there before is not in the list.
void RemoveFolders(const std::vector<QByteArray>& made) {
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        ::rmdir(folder->constData());
}

// The file a write to the path replaces: a symbolic link is followed to its target, so the
// link stays and what it names gets the bytes. Empty when the links lead nowhere a file
// could be (a loop, a chain longer than the system follows, a link that cannot be read).
QByteArray FollowLinks(QByteArray path) {
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return {};
        target.truncate(n);
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    return {};
}

// A temporary name in the target's folder: a short one of its own, so it fits beside a
// target of any legal length (a name of 255 bytes has no room for a suffix).
QByteArray TemporaryName(const QByteArray& target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target.left(target.lastIndexOf('/') + 1) + ".tw-";
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// Writes the bytes to a new temporary file beside the target (the file the path's links lead
// to; the path itself names it to the write-fault seam), syncs it and renames it over the
// target, all by the bytes of the names (Qt's file classes would spell a name that is
// not UTF-8 as a look-alike). An existing target keeps its permissions; a new one gets the
// usual 0666 less the process's mask. The old file is never touched until the rename.
bool WriteOnce(const QString& path, const QByteArray& target, const QByteArray& bytes,
               bool ownerOnly) {
    if (target.isEmpty() || target.endsWith('/')) return false;
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    // Only a regular file is replaced: renaming over a pipe or a device would put a file
    // where the system has one of those.
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.constData(), W_OK) != 0)) return false;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(target);
        // Until the old file's mode is copied the temporary file is its owner's alone; a
        // secret's is from the start.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exists || ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool setMode = ownerOnly || exists;
    const mode_t mode = ownerOnly ? 0600 : old.st_mode & 0777;
    bool ok = (!setMode || ::fchmod(fd, mode) == 0) && WriteAll(fd, path, bytes);
    if (ok && !SyncToDisk(fd)) ok = false;
    if (::close(fd) != 0 && errno != EINTR) ok = false;
    if (ok && ::rename(temporary.constData(), target.constData()) == 0) return true;
    ::unlink(temporary.constData());
    return false;
}

} // namespace

bool WriteFully(int fd, const char* data, qsizetype size) {
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool SyncToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out) {
    using R = RegularFileRead;
    out.clear();
    if (path.isEmpty()) return R::Missing;
    const QByteArray name = EncodeFileName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        // Only nothing at all under the name is missing. A link to nothing or a link loop is
        // the user's own entry; any other failure (no access, a path through a file, a name
        // too long) leaves unknown what is there, so it must not pass for an empty file.
        const int error = errno;
        if (::lstat(name.constData(), &st) != 0) return errno == ENOENT ? R::Missing : R::Failed;
        if (!S_ISLNK(st.st_mode)) return R::Failed; // it changed in between
        if (error == ENOENT) return R::LinkToNothing;
        return error == ELOOP ? R::NotRegular : R::Failed;
    }
    if (!S_ISREG(st.st_mode)) return R::NotRegular;
    if (st.st_size > maxBytes) return R::TooLarge;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return R::Failed;
    R result = R::Read;
    if (::fstat(fd, &st) != 0)
        result = R::Failed;
    else if (!S_ISREG(st.st_mode))
        result = R::NotRegular;
    else if (st.st_size > maxBytes)
        result = R::TooLarge;
    if (result == R::Read) out.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (result == R::Read) {
        // One byte past the bound tells a file that grew meanwhile; counted so that no bound
        // overflows.
        const qint64 left = maxBytes - out.size();
        const size_t want = left < qint64(sizeof buffer) ? size_t(left) + 1 : sizeof buffer;
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = R::Failed;
        if (n <= 0) break;
        out.append(buffer, n);
        if (out.size() > maxBytes) result = R::TooLarge;
    }
    ::close(fd);
    if (result != R::Read) out.clear();
    return result;
}

QString LinkTargetOf(const QString& path) {
    const QByteArray target = FollowLinks(EncodeFileName(path));
    return target.isEmpty() ? QString() : DecodeFileName(target);
}

bool IsFolderBytes(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
// A file's bytes as UTF-16LE, by the rules of ReadFileAsUtf16.
QByteArray FileBytesAsUtf16(QByteArray bytes, QString& encoding, int32_t* hadMark,
                            const QString& defaultNameIn) {
    QString defaultName = defaultNameIn;
    if (defaultName == u"系统默认" || defaultName == u"默认") defaultName.clear();
    int32_t k = 0;
    if (!encoding.isEmpty()) {
        const QString u = AsciiUpper(encoding);
        if (u == u"UTF-8" && bytes.startsWith("\xEF\xBB\xBF"))
            k = 3;
        else if ((u == u"UTF-16" || u == u"UTF-16LE") && bytes.startsWith("\xFF\xFE"))
            k = 2;
        else if (u == u"UTF-16BE" && bytes.startsWith("\xFE\xFF"))
            k = 2;
    } else {
        encoding = DetectEncoding(bytes, false, k, defaultName);
    }
    if (hadMark) *hadMark = k != 0 ? 1 : 0;
    QString to = QStringLiteral("UTF-16");
    ConvertEncoding(bytes, encoding, to, k, defaultName);
    return bytes;
}
} // namespace

QByteArray ReadFileAsUtf16(const QString& path, QString& encoding, int32_t* hadMark,
                           QByteArray* rawBytes, const QString& defaultName) {
    QByteArray bytes;
    if (!path.isEmpty()) {
        bytes = ReadAllBytes(path);
        if (rawBytes) *rawBytes = bytes;
    }
    return FileBytesAsUtf16(std::move(bytes), encoding, hadMark, defaultName);
}

QString ReadTextFileAuto(const QString& path, QString& encoding, int32_t* hadMark,
                         const QString& defaultName) {
    return Utf16BytesToText(ReadFileAsUtf16(path, encoding, hadMark, nullptr, defaultName));
}

QString TextFromFileBytes(const QByteArray& bytes, QString& encoding, int32_t* hadMark,
                          const QString& defaultName) {
    return Utf16BytesToText(FileBytesAsUtf16(bytes, encoding, hadMark, defaultName));
}

int32_t WriteTextFileEncoded(const QString& text, const QString& path, QString& encoding,
                             const QString& ansiName, bool ownerOnly) {
    QByteArray bytes = TextToUtf16Bytes(text);
    QString from = QStringLiteral("UTF-16");
    ConvertEncoding(bytes, from, encoding, 0, ansiName);
    return WriteBytesToFile(path, EncodingBom(encoding) + bytes, ownerOnly);
}

int32_t WriteTextFileEncoded(const QString& text, const QString& path, const QString& encoding,
                             const QString& ansiName, bool ownerOnly) {
    QString name = encoding;
    return WriteTextFileEncoded(text, path, name, ansiName, ownerOnly);
}

int32_t WriteBytesToFile(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    if (path.isEmpty()) return 0;
    // The folders made are those of the file the write lands in: a link's target, whose
    // folder may be missing (a link to a file not made yet), else the path's own.
    // The links are followed once: a loop or an unreadable link leaves no target, and the
    // write fails (after making the path's own folders, which it then takes back).
    const QByteArray target = FollowLinks(EncodeFileName(path));
    const QByteArray landing = target.isEmpty() ? EncodeFileName(path) : target;
    const qsizetype slash = landing.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? landing.left(slash) : QByteArray();
    std::vector<QByteArray> made;
    // One retry; the old file is never deleted first, so it stays whole when both fail. The
    // retry makes the folders again: another write that failed may have taken back one this
    // write was about to use.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A failure here shows as a failed write below.
        if (!folder.isEmpty()) MakeFolderChain(folder, made);
        if (WriteOnce(path, target, bytes, ownerOnly)) return 1;
    }
    // A write that failed leaves no empty folders behind.
    RemoveFolders(made);
    return 0;
}

void SetWriteFaultForTesting(std::function<bool(const QString& path)> failWrite) {
    std::lock_guard<std::mutex> guard(WriteFaultLock());
    WriteFault() = std::move(failWrite);
}
