#include "core/text_files.h"
#include "core/text_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>
#include <mutex>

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

// The bytes, or (under the test fault) only their first half and a failure.
bool WriteAll(QSaveFile& file, const QString& path, const QByteArray& bytes) {
    if (WriteFaultFor(path)) {
        file.write(bytes.left(bytes.size() / 2));
        return false;
    }
    return file.write(bytes) == bytes.size();
}

bool WriteOnce(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    // The explicit flush: commit() alone does not report a buffered write that fails there
    // (a full disk, the file-size limit) and would rename the cut file over the old one.
    if (!WriteAll(file, path, bytes) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit(); // syncs and renames over the old file
}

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

} // namespace

QByteArray ReadFileAsUtf16(const QString& path, QString& encoding, int32_t* hadMark,
                           QByteArray* rawBytes, const QString& defaultNameIn) {
    QString defaultName = defaultNameIn;
    if (defaultName == u"系统默认" || defaultName == u"默认") defaultName.clear();
    QByteArray bytes;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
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
    if (slash > 0) {
        const QString folder = path.left(slash);
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
    }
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
