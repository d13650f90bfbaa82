#pragma once
#include <QString>

// The folder every file "beside the program" lives in, with a trailing "/": the
// executable's folder when it is writable, else $XDG_DATA_HOME/Velmar·Tarnwick/.
QString ProgramFolder();
// The executable's own folder, with a trailing "/".
QString ExecutableFolder();
// Tests point the program's folder at a temporary one; an empty text restores the rule.
void SetProgramFolderForTesting(const QString& folder);
