/*
 * Collects dropped paths into one CR LF separated text. Files are appended as they come. A folder
 * raises a question once per drop, and the answer, kept in dropMode, decides for every later
 * folder at any depth. Mode 1 reads a folder's matching entries, and mode 2 then walks its
 * sub-folders the same way.
 */
#include "widgets/dropped_paths.h"

#include <QFileInfo>

#include "core/file_search.h"
#include "framework/base/paths.h"
#include "framework/base/platform_services.h"

namespace {

// The folder's entries matching the patterns, as a list.
QStringList ListMatching(const QString& folder, const QString& patterns, bool foldersOnly) {
    QStringList found;
    FindFilesMulti(folder, patterns, found, foldersOnly);
    return found;
}

void ReadDroppedPathsInner(int32_t& dropMode, const QStringList& paths, QString& collected,
                           const QString& fileFilter, void* ownerWindow, bool namesOnly) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            // The separator goes in only after existing text, so the first path starts the text
            // without a leading line break.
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
            // Yes gives 1, No gives 2, and Cancel or any other answer gives 3. Because dropMode is
            // passed by reference, nested calls and later paths never ask again.
            dropMode = answer == mb::IdYes ? 1 : answer == mb::IdNo ? 2 : 3;
            if (dropMode == 3) continue;
        }
        // A mode of 3, or any value other than 1 and 2, skips the folder without a word.
        if (dropMode != 1 && dropMode != 2) continue;
        // The folder's matching entries go through this same loop, so files among them are
        // appended and any folders they contain follow the stored mode.
        ReadDroppedPathsInner(dropMode, ListMatching(path, fileFilter, false), collected,
                              fileFilter, ownerWindow, namesOnly);
        if (dropMode != 2) continue;
        // The title hint of the sub-folder walk needs a hint window, which nothing sets.
        QStringList subfolders;
        // Only folders are listed here, with every name matching, whatever the file filter.
        for (const QString& sub : ListMatching(path, QStringLiteral("*.*"), true)) {
            // A symbolic link may lead back up the tree: never walk into one.
            if (!QFileInfo(sub).isSymLink()) subfolders << sub;
        }
        ReadDroppedPathsInner(dropMode, subfolders, collected, fileFilter, ownerWindow, namesOnly);
    }
}

} // namespace

void ReadDroppedPaths(int32_t& dropMode, const QStringList& paths, QString& collected,
                      const QString& fileFilter, void* ownerWindow, bool namesOnly) {
    ReadDroppedPathsInner(dropMode, paths, collected, fileFilter, ownerWindow, namesOnly);
}
