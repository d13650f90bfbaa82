#include "core/text_files.h"
#include "core/text_helpers.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QVarLengthArray>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "core/charset.h"
#include "core/records.h"
#include "framework/base/key_state.h"
#include "framework/base/platform_services.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

namespace {

// The folder's entries matching the patterns, as a list.
QStringList ListMatching(const QString& folder, const QString& patterns, bool foldersOnly) {
    QStringList found;
    FindFilesMulti(folder, patterns, found, foldersOnly);
    return found;
}

std::mutex& KeyQueryLock() {
    static std::mutex lock;
    return lock;
}
std::function<bool(int32_t)>& KeyQuery() {
    static std::function<bool(int32_t)> query;
    return query;
}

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

// All of the bytes to the descriptor; false on the first failing write.
bool WriteFully(int fd, const char* data, qsizetype size) {
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The bytes, or (under the test fault) only their first half and a failure.
bool WriteAll(int fd, const QString& path, const QByteArray& bytes) {
    if (WriteFaultFor(path)) {
        WriteFully(fd, bytes.constData(), bytes.size() / 2);
        return false;
    }
    return WriteFully(fd, bytes.constData(), bytes.size());
}

bool IsFolderBytes(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The whole file by the bytes of its name; nothing when it cannot be read.
QByteArray ReadAllBytes(const QString& path) {
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear(); // a file cut short by a read error is no file's content
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// Makes a folder and every missing folder above it, by the bytes of their names.
bool MakeFolderChain(const QByteArray& folder) {
    if (IsFolderBytes(folder)) return true;
    for (qsizetype at = folder.indexOf('/', 1);; at = folder.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? folder : folder.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) return false;
        if (at < 0) break;
    }
    return IsFolderBytes(folder);
}

// The file a write to the path replaces: a symbolic link is followed to its target, so the
// link stays and what it names gets the bytes.
QByteArray FollowLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return path;
        target.truncate(n);
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    return path;
}

// A temporary name beside the target, as "<name>.XXXXXX".
QByteArray TemporaryName(const QByteArray& target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// Writes the bytes to a new temporary file beside the target, syncs it and renames it over
// the target, all by the bytes of the names (Qt's file classes would spell a name that is
// not UTF-8 as a look-alike). An existing target keeps its permissions; a new one gets the
// usual 0666 less the process's mask. The old file is never touched until the rename.
bool WriteOnce(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    const QByteArray target = FollowLinks(EncodeFileName(path));
    if (target.endsWith('/')) return false;
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && (S_ISDIR(old.st_mode) || ::access(target.constData(), W_OK) != 0)) return false;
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
    // The sync catches what only shows at the end (a full disk, a quota); a file system that
    // cannot sync at all says EINVAL, which is no failure of this write.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    if (::close(fd) != 0 && errno != EINTR) ok = false;
    if (ok && ::rename(temporary.constData(), target.constData()) == 0) return true;
    ::unlink(temporary.constData());
    return false;
}

// An ASCII-case-blind or exact search, on copies folded one unit to one unit.
struct Finder {
    Finder(const QString& text, bool ignoreCase)
        : fold(ignoreCase), hay(ignoreCase ? AsciiLower(text) : text) {}
    QString Needle(const QString& n) const { return fold ? AsciiLower(n) : n; }
    bool fold;
    QString hay;
};

void ReadDroppedPathsInner(int32_t& dropMode, const QStringList& paths, QString& collected,
                           const QString& fileFilter, void* ownerWindow, bool namesOnly) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            if (!collected.isEmpty()) collected += QStringLiteral("\r\n");
            collected += namesOnly ? PathFileStem(path) : path;
            continue;
        }
        if (dropMode == 0) {
            const int answer = ShowMessageBox(
                QStringLiteral(
                    "你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n"
                    "选【否】读取目录及子目录下文件\r\n选【取消】忽略目录"),
                QStringLiteral("信息:"), mb::YesNoCancel | mb::IconQuestion, ownerWindow);
            dropMode = answer == mb::IdYes ? 1 : answer == mb::IdNo ? 2 : 3;
            if (dropMode == 3) continue;
        }
        if (dropMode != 1 && dropMode != 2) continue;
        ReadDroppedPathsInner(dropMode, ListMatching(path, fileFilter, false), collected,
                              fileFilter, ownerWindow, namesOnly);
        if (dropMode != 2) continue;
        // The title hint of the sub-folder walk needs a hint window, which nothing sets.
        QStringList subfolders;
        for (const QString& sub : ListMatching(path, QStringLiteral("*.*"), true)) {
            // A symbolic link may lead back up the tree: never walk into one.
            if (!QFileInfo(sub).isSymLink()) subfolders << sub;
        }
        ReadDroppedPathsInner(dropMode, subfolders, collected, fileFilter, ownerWindow, namesOnly);
    }
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QByteArray ReadFileAsUtf16(const QString& path, QString& encoding, int32_t* hadMark,
                           QByteArray* rawBytes, const QString& defaultNameIn) {
    QString defaultName = defaultNameIn;
    if (defaultName == u"系统默认" || defaultName == u"默认") defaultName.clear();
    QByteArray bytes;
    if (!path.isEmpty()) {
        bytes = ReadAllBytes(path);
        if (rawBytes) *rawBytes = bytes;
    }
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

QString ReadTextFileAuto(const QString& path, QString& encoding, int32_t* hadMark,
                         const QString& defaultName) {
    return Utf16BytesToText(ReadFileAsUtf16(path, encoding, hadMark, nullptr, defaultName));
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
    const qsizetype slash = path.lastIndexOf(u'/');
    // A failure here shows as a failed write below.
    if (slash > 0) MakeFolderChain(EncodeFileName(path.left(slash)));
    // One retry; the old file is never deleted first, so it stays whole when both fail.
    return WriteOnce(path, bytes, ownerOnly) || WriteOnce(path, bytes, ownerOnly) ? 1 : 0;
}

void SetWriteFaultForTesting(std::function<bool(const QString& path)> failWrite) {
    std::lock_guard<std::mutex> guard(WriteFaultLock());
    WriteFault() = std::move(failWrite);
}

void ReadDroppedPaths(int32_t& dropMode, const QStringList& paths, QString& collected,
                      const QString& fileFilter, void* ownerWindow, bool namesOnly) {
    ReadDroppedPathsInner(dropMode, paths, collected, fileFilter, ownerWindow, namesOnly);
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                    int32_t& position, int32_t reverse, int32_t ignoreCase, QList<int>* hits) {
    const Finder f(text, ignoreCase != 0);
    const QString A = f.Needle(startMarker), B = f.Needle(endMarker);
    const qsizetype p = position;
    qsizetype a = -1, b = -1;
    if (!reverse) {
        a = A.isEmpty() ? 0 : f.hay.indexOf(A, qMax<qsizetype>(p, 0));
        if (a >= 0) b = B.isEmpty() ? text.size() : f.hay.indexOf(B, a + A.size());
    } else {
        b = B.isEmpty() ? text.size() : f.hay.indexOf(B, qMax<qsizetype>(p, 0));
        if (b >= 0) {
            if (A.isEmpty()) {
                a = 0;
            } else if (b > 0) {
                // The last occurrence lying wholly before b - 1: one character at least between.
                const qsizetype from = b - 1 - A.size();
                a = from < 0 ? -1 : f.hay.lastIndexOf(A, from);
            }
            if (a >= 0 && a < p) a = -1;
        }
    }
    if (a < 0 || b < 0 || b < a + A.size()) {
        position = -2;
        return QString();
    }
    if (hits) hits->append(int(a));
    position = int32_t(b + B.size());
    return text.mid(a + A.size(), b - a - A.size());
}

QString ReplaceText(const QString& text, const QString& what, const QString& replacement,
                    int32_t start, int32_t count, int32_t ignoreCase) {
    if (what.isEmpty() || count == 0) return text;
    const Finder f(text, ignoreCase != 0);
    const QString needle = f.Needle(what);
    QString out;
    qsizetype last = 0, done = 0;
    qsizetype at = f.hay.indexOf(needle, qMax<qsizetype>(start, 0));
    if (at < 0) return text;
    out.reserve(text.size());
    while (at >= 0 && (count < 0 || done < count)) {
        out += QStringView(text).mid(last, at - last);
        out += replacement;
        last = at + what.size();
        ++done;
        at = f.hay.indexOf(needle, last);
    }
    out += QStringView(text).mid(last);
    return out;
}

QString JoinTextArray(const QStringList& items, QString& separator, int32_t separateAlways,
                      int32_t namesOnly, int32_t trim, const QStringList& separatorList,
                      const QString& prefix, const QString& suffix) {
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!separatorList.isEmpty())
            separator = separatorList[RandomNext() % separatorList.size()];
        QString item = namesOnly ? PathFileStem(items[i]) : items[i];
        if (trim) TrimAllBlanks(item);
        if (separateAlways ? i > 0 : (!out.isEmpty() && !item.isEmpty())) out += separator;
        if (!prefix.isEmpty()) out += prefix;
        out += item;
        if (!suffix.isEmpty()) out += suffix;
    }
    return out;
}

void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int32_t touch, int32_t mode,
                       QList<int>* travelling) {
    const qsizetype n = qMin(starts.size(), lengths.size());
    int* S = starts.data();
    int* L = lengths.data();
    int* K = travelling && travelling->size() >= n ? travelling->data() : nullptr;
    if (n >= 2) {
        for (qsizetype g = n / 2; g >= 1; g /= 2)
            for (qsizetype i = g; i < n; ++i)
                for (qsizetype j = i; j >= g && S[j] < S[j - g]; j -= g) {
                    std::swap(S[j], S[j - g]);
                    std::swap(L[j], L[j - g]);
                    if (K) std::swap(K[j], K[j - g]);
                }
    }
    QVarLengthArray<bool, 256> removed(n, false);
    qsizetype count = n;
    bool anyRemoved = false;
    auto compact = [&]() {
        if (!anyRemoved) return;
        qsizetype w = 0;
        for (qsizetype r = 0; r < count; ++r) {
            if (removed[r]) continue;
            S[w] = S[r];
            L[w] = L[r];
            if (K) K[w] = K[r];
            ++w;
        }
        count = w;
        std::fill(removed.begin(), removed.begin() + w, false);
        anyRemoved = false;
    };
    auto remove = [&](qsizetype i) {
        removed[i] = true;
        anyRemoved = true;
    };
    // Equal starts: the longer range stays; of equal ones the later.
    qsizetype c = 0;
    for (qsizetype i = 1; i < count; ++i) {
        if (S[i] != S[c]) {
            c = i;
        } else if (L[i] < L[c]) {
            remove(i);
        } else {
            remove(c);
            c = i;
        }
    }
    compact();
    if (mode != -1) {
        c = -1;
        qint64 e = -1;
        for (qsizetype i = 0; i < count; ++i) {
            const bool overlaps = c >= 0 && (touch ? S[i] < e : S[i] <= e);
            const qint64 end = qint64(S[i]) + L[i];
            if (!overlaps) {
                c = i;
                e = end;
            } else if (end <= e) {
                remove(i);
            } else if (mode == 0) {
                L[c] = int(end - S[c]);
                e = end;
                remove(i);
            } else if (L[i] > L[c] || (L[i] == L[c] && mode != 3)) {
                if (!(L[i] == L[c] && mode == 1)) remove(c);
                c = i;
                e = end;
            } else {
                remove(i);
            }
        }
        compact();
    }
    if (count != starts.size()) starts.resize(count);
    if (count != lengths.size()) lengths.resize(count);
    if (travelling && K && count != travelling->size()) travelling->resize(count);
}

void UrlDecodeText(QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    auto v = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - 48;
        if (c >= u'A' && c <= u'F') return c - 55;
        return c - 87;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%' && i + 2 < n && IsAsciiAlnum(text[i + 1].unicode()) &&
            IsAsciiAlnum(text[i + 2].unicode())) {
            bytes.append(char((16 * v(text[i + 1].unicode()) + v(text[i + 2].unicode())) & 0xFF));
            i += 2;
        } else if (c > 0x7F) {
            uint32_t cp = c;
            if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                cp = 0xFFFD;
            }
            AppendUtf8(bytes, cp);
        } else {
            bytes.append(char(c));
        }
    }
    Utf8BytesToUtf16(bytes);
    text = Utf16BytesToText(bytes);
}

void UnescapeScriptText(QString& text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    auto v = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - 48;
        if (c >= u'a' && c <= u'f') return c - 87;
        return c - 55;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if ((c == u'\\' || c == u'%') && i + 1 < n && text[i + 1] == u'u') {
            if (i + 5 < n) {
                int value = 0;
                for (int j = 0; j < 4; ++j)
                    value = value * 16 + v(text[i + 2 + j].unicode());
                out += QChar(char16_t(value & 0xFFFF));
                i += 5;
            } else {
                out += QChar(c); // too short for an escape: kept as written
            }
        } else if (c == u'\\' && i + 1 < n) {
            const char16_t d = text[i + 1].unicode();
            if (d == u'r' && i + 3 < n && text[i + 2] == u'\\' && text[i + 3] == u'n') {
                out += QStringLiteral("\r\n");
                i += 3;
            } else {
                if (d == u'r')
                    out += u'\r';
                else if (d == u'n')
                    out += QStringLiteral("\r\n");
                else if (d == u't')
                    out += u'\t';
                else
                    out += QChar(d);
                ++i;
            }
        } else {
            out += QChar(c);
        }
    }
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0) out.truncate(zero);
    text = out;
}

QString LineBreakMarkText() {
    return QString(QChar(0x1E));
}

int32_t CountWrappedLines(const QString& text, int32_t widthPixels, rg_VelmarWeiZhiLei* metrics) {
    rg_VelmarWeiZhiLei fallback;
    rg_VelmarWeiZhiLei* r = metrics ? metrics : &fallback;
    if (!metrics || (metrics->Flags & 1u)) {
        r->SetWidth(6);
        r->SetHeight(12);
    }
    QStringList pieces;
    if (!text.isEmpty()) {
        pieces = SplitText(text, QStringLiteral("\r\n"));
        if (text.endsWith(u"\r\n")) {
            pieces.removeLast();
            pieces << QStringLiteral("\r\n");
        }
    }
    // A width narrower than one character still holds one character a row.
    const int32_t perRow =
        qMax<int32_t>(1, r->f.Width > 0 ? widthPixels / r->f.Width : widthPixels);
    qint64 rows = 0;
    for (const QString& piece : pieces) {
        const double bytes = double(AnsiByteCount(piece) + 1);
        rows += qMax<qint64>(1, qint64(std::ceil(bytes / perRow)));
    }
    return int32_t(rows * r->f.Height);
}

int64_t HashBytes64(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n == 0) return 0;
    uint64_t h = 0;
    for (qsizetype i = 1; i <= n; ++i) {
        const int32_t product = int32_t(uint32_t(i) * uint32_t(b[i - 1])); // a 32-bit product
        h = h * 31u + uint64_t(int64_t(product));
    }
    uint32_t g = uint32_t(n);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t w = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                     uint32_t(b[i + 3]) << 24;
        g = g * 5u + w;
    }
    for (; i < n; ++i)
        g = g * 5u + b[i];
    g &= 0x7FFFFFFFu;
    return int64_t(uint64_t(g) + uint64_t(n) * h);
}

int32_t IsKeyDown(int32_t virtualKey) {
    std::function<bool(int32_t)> query;
    {
        std::lock_guard<std::mutex> guard(KeyQueryLock());
        query = KeyQuery();
    }
    if (query) return query(virtualKey) ? 1 : 0;
    return DesktopKeyIsDown(virtualKey) ? 1 : 0;
}

void SetKeyStateQuery(std::function<bool(int32_t)> query) {
    std::lock_guard<std::mutex> guard(KeyQueryLock());
    KeyQuery() = std::move(query);
}

int32_t FindLastBytes(const QByteArray& bytes, const QByteArray& pattern, int32_t position) {
    if (position < 0 || pattern.isEmpty()) return -1;
    const qsizetype limit = qMin<qsizetype>(bytes.size(), position);
    return int32_t(QByteArrayView(bytes.constData(), limit).lastIndexOf(pattern));
}

int32_t MakeLongFromWords(int32_t low, int32_t high) {
    return int32_t((uint32_t(low) & 0xFFFFu) | ((uint32_t(high) & 0xFFFFu) << 16));
}
