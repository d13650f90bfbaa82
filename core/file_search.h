#pragma once
// Searching folders by name patterns, and the drives' mount points.
#include <QString>
#include <QStringList>
#include <cstdint>

// Lists the entries of a folder that match any of the "|"-separated wildcard patterns
// ("*" and "?", letters compared case-blind, "*.*" matches every name); hidden entries,
// "." and ".." never count. With foldersOnly only folders, else only the other entries.
// Full paths go to result (emptied first); a name found by an earlier pattern is not
// listed again. Returns the number listed.
int FindFilesMulti(const QString& folder, const QString& patterns, QStringList& result,
                   bool foldersOnly);
// True when the folder holds at least one sub-folder that is not hidden.
bool FolderHasSubfolders(const QString& folder);
inline int32_t FolderHasFiles(const QString& folder) {
    return FolderHasSubfolders(folder) ? 1 : 0;
}
// The mount points of the drives (ListDriveMounts: "/", then the local real file systems
// mounted on folders), each with a trailing "/", then one empty text (as the system's
// drive list ends).
QStringList ListLogicalDrives();
