#pragma once
// The one reader of folders and of the mount table, shared by the file helpers and the
// directory tree. Paths go to the system spelt by EncodeFileName and names come back by
// DecodeFileName, so every path built from a listed name names that very entry.
#include <QByteArray>
#include <QList>
#include <QString>
#include <dirent.h>

// The visible entries of one folder: neither "." nor "..", nor hidden (a name that starts
// with "."), in the order the file system returns them. A folder that cannot be opened
// lists nothing.
class FolderListing {
public:
    explicit FolderListing(const QString& folder);
    // The folder named relative to an open folder (AT_FDCWD: the working folder).
    FolderListing(int parentFd, const char* name);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Moves to the next visible entry; false at the end.
    bool Next();
    // The current entry: its name as the file system holds it, and as a text.
    const char* RawName() const { return entry_->d_name; }
    QString Name() const;
    // Whether the current entry is a folder or a link to one.
    bool IsFolder() const { return isFolder_; }
    // The open folder, for calls relative to it.
    int Fd() const;

private:
    DIR* dir_ = nullptr;
    const dirent* entry_ = nullptr;
    bool isFolder_ = false;
};

// Whether the folder named relative to an open folder holds a visible subfolder; stops at
// the first one.
bool HasVisibleSubfolderAt(int parentFd, const char* name);

// One line of the mount table, its escapes undone.
struct MountEntry {
    QString device;
    QString mountPoint; // as mounted: "/" or without a trailing "/"
    QByteArray type;
};

// The mount table's names write blanks, tabs, line breaks and backslashes as octal escapes
// (\040); the desktop's /dev/disk/by-label names as hex escapes (\x20). Undoes both.
QString DecodeEscapedName(const QByteArray& raw);
// The lines of a mount table in the layout of /proc/self/mounts, in their order.
QList<MountEntry> ParseMountTable(const QByteArray& table);
// A file system on a local device. Pseudo file systems (proc, tmpfs, an overlay, ...) are
// none, nor are network and user-space ones: any call on those may hang on a dead server.
bool IsLocalRealFileSystem(const MountEntry& mount);
// The file systems that serve as drives: "/" first, with the device that holds it
// whatever its kind (empty when the table cannot be read), then each local real file
// system mounted on a folder, in mount order, each mount point once.
QList<MountEntry> ListDriveMounts();
