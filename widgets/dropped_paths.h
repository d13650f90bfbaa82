#pragma once
// The paths of a drop read into a text, asking the user what to do with folders.
#include <QString>
#include <QStringList>
#include <cstdint>

// Collects dropped paths into the text, one a line (CR LF). dropMode: 0 ask the user, 1
// the files of a dropped folder, 2 with all its sub-folders, 3 ignore folders; the answer
// of the question is kept for the rest of the drop. fileFilter: patterns joined by "|".
void ReadDroppedPaths(int32_t& dropMode, const QStringList& paths, QString& collected,
                      const QString& fileFilter, void* ownerWindow, bool namesOnly);
