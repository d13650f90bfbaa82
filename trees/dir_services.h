#pragma once
// What the directory tree asks of the file system and the desktop: where its roots are,
// which file systems are mounted, folder listings, favourites in the configuration, and
// the few file operations its commands make. The roots come through one replaceable
// service so tests never depend on the machine's own folders.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/file_names.h" // DecodeFileName, EncodeFileName

namespace rg_Velmar_MingLingJi {
class rg_VelmarPeiZhiLei;
}
using rg_Velmar_MingLingJi::rg_VelmarPeiZhiLei;

// One mounted file system shown under "我的电脑".
struct DirMount {
    QString mountPoint; // as mounted, "/" or without a trailing "/"
    QString label;      // empty when it has none
    bool holdsRoot = false;
};

// The roots of the directory tree. Every folder path ends with "/".
class DirTreeRoots {
public:
    virtual ~DirTreeRoots() = default;
    // The user's desktop and documents folders; the home folder where one does not exist.
    virtual QString DesktopFolder() const;
    virtual QString DocumentsFolder() const;
    // The mounted real file systems whose size can be read, the one holding "/" first.
    // Network file systems are never asked (a dead server would hang the caller).
    virtual QList<DirMount> Mounts() const;
    // The nine folders of the system group, in item order.
    virtual QStringList SystemFolders() const;
    // Moves a file or folder to the desktop's trash; false leaves it where it was and puts
    // why into the reason, when one is given.
    virtual bool MoveToTrash(const QString& path, QString* reason = nullptr) const;
};

DirTreeRoots& DirRoots();
// Installs other roots (tests); returns the previous ones. Null restores the real ones.
std::unique_ptr<DirTreeRoots> SetDirRoots(std::unique_ptr<DirTreeRoots> roots);

// Caption of a mounted file system: its label (empty without one) + " (" + mount point + ")".
// Only shown: a label or a mount point may hold " (/" itself, so no path is read back from it.
QString MountCaption(const DirMount& mount);

// The captions of the nine system-group items, in item order.
QStringList SystemFolderCaptions();

// One visible subfolder: its name and whether it holds a visible subfolder itself.
struct SubfolderEntry {
    QString name;
    bool hasSubfolder = false;
};
// The visible subfolders of a folder (hidden: a name starting with "."), sorted by name
// without regard to case and with digit runs in numeric order.
QList<SubfolderEntry> ListVisibleSubfolders(const QString& folder);
// The sort order of ListVisibleSubfolders: true when a comes before b.
bool NaturalNameLess(const QString& a, const QString& b);
// True when something exists at the path (a file or a folder).
bool PathExists(const QString& path);
bool IsExistingFolder(const QString& path);
// True when the folder holds a visible subfolder; stops at the first one.
bool FolderHasVisibleSubfolder(const QString& folder);
// Makes one folder (its parent must exist); false when it could not be made.
bool MakeFolder(const QString& path);

// A name a user typed for a folder: not empty, not "." or "..", and without "/" or NUL.
bool IsAcceptableFolderName(const QString& name);
// Renames from to to, never replacing anything at to. False leaves both as they were.
bool RenameWithoutReplacing(const QString& from, const QString& to);
// Opens an existing folder in the desktop's file manager, as a file URL. Anything else
// (a file, a program, an address, a missing path) is not opened. Whatever was not opened
// is reported to the user ("打开失败：", the path on the clipboard); returns false.
bool OpenFolderInFileManager(const QString& path);

// Favourites of a tree named treeName live in the section treeName + "_收藏夹".
QString FavouritesSection(const QString& treeName);
// A favourite number not yet used in the section: the current Unix time in seconds, or
// the next free number after it, so two favourites added in one second stay apart.
int32_t NextFavouriteNumber(const rg_VelmarPeiZhiLei& config, const QString& section);
// The number of a favourite key (decimal digits before "名称"; 0 when there are none).
int32_t FavouriteNumberOfKey(const QString& key);

// The current Unix time in seconds; tests may fix it (an empty hook restores the clock).
int64_t DirTreeUnixTime();
void SetDirTreeClockForTesting(std::function<int64_t()> hook);
