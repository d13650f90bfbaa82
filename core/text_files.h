#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Text files and byte files shared by the whole program. Encoding names and byte-order marks
// are those of core/charset.h. Paths reach the file system by the bytes EncodeFileName gives
// (core/file_names.h), so a folder whose name is not UTF-8 is read and written as itself.

// Reads a whole file as UTF-16LE bytes. An empty encoding name is replaced by the detected
// one; a given name only has its own byte-order mark dropped. hadMark (when given) tells
// whether a mark was there. A default of "系统默认" or "默认" means the system code page.
// A file that cannot be read gives an empty block.
QByteArray ReadFileAsUtf16(const QString& path, QString& encoding, int32_t* hadMark = nullptr,
                           QByteArray* rawBytes = nullptr, const QString& defaultName = QString());
// The same as a text, which ends at the first zero unit.
QString ReadTextFileAuto(const QString& path, QString& encoding, int32_t* hadMark = nullptr,
                         const QString& defaultName = QString());
// The text ReadTextFileAuto gives for a file of these bytes, for a caller that read them
// itself (to know why a file gave none).
QString TextFromFileBytes(const QByteArray& bytes, QString& encoding, int32_t* hadMark = nullptr,
                          const QString& defaultName = QString());

// Writes a text in an encoding behind that encoding's byte-order mark. "ANSI" and "UTF8"
// in the name are written back as what they stand for. 1 written, 0 failed. ownerOnly
// creates the file readable by its owner alone (for secrets such as cookies).
int32_t WriteTextFileEncoded(const QString& text, const QString& path, QString& encoding,
                             const QString& ansiName = QString(), bool ownerOnly = false);
int32_t WriteTextFileEncoded(const QString& text, const QString& path, const QString& encoding,
                             const QString& ansiName = QString(), bool ownerOnly = false);

// Replaces a file with the bytes, creating missing folders (for a link, its target's). The
// file is replaced as a whole (temporary file in the same folder, synced, renamed), so a
// failed write leaves the old file as it was and takes back the folders it made; an existing
// file keeps its mode, a link stays and its target gets the bytes; a target that is no
// regular file (a pipe, a device) is not replaced and the write fails. One retry. 1 written,
// 0 failed.
int32_t WriteBytesToFile(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
// All of the bytes to an open descriptor, a write cut short by a signal carried on; false on
// the first failing write.
bool WriteFully(int fd, const char* data, qsizetype size);
// Puts what was written to the descriptor on the disk; true also where the file system cannot
// sync at all (EINVAL), which is no failure of a write. A failure shows what only the end
// tells: a full disk, a quota.
bool SyncToDisk(int fd);
// What ReadRegularFile found at a path.
enum class RegularFileRead {
    Missing,       // nothing at all under the name
    Read,          // a regular file of at most the bound, read whole
    Failed,        // not known to be absent, but it could not be looked at, opened or read (no
                   // access, a path through a file, a name too long, an input/output error)
    NotRegular,    // a pipe, a device, a socket, a folder, a link to one of them, a link loop
    TooLarge,      // a regular file larger than the bound
    LinkToNothing, // a symbolic link whose target is not there (a write goes through it and
                   // creates the target; LinkTargetOf names it)
};
// Reads a regular file of at most maxBytes whole, anything else not at all. The entry is
// asked about before it is opened (opening a device may act on it, a pipe's open waits for a
// writer); the open does not wait either, and what was opened is asked again, since the entry
// may have changed in between. The read stops past the bound, so a file that grows meanwhile
// cannot fill the memory. `out` holds the bytes after Read, nothing otherwise.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out);
// The file a write to the path replaces or creates: a symbolic link's target, links followed;
// the path itself when it is no link; empty when the links lead nowhere a file could be.
QString LinkTargetOf(const QString& path);
// Whether the path, given by its bytes, is a folder (links followed).
bool IsFolderBytes(const QByteArray& nativePath);

// Test seam: a write to a path for which the check answers true fails part-way through its
// bytes, as on a full disk, for any user (root included); nullptr removes the check.
void SetWriteFaultForTesting(std::function<bool(const QString& path)> failWrite);
