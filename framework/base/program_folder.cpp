/*
 * Chooses and caches the folder where the program keeps its files, finding the executable through
 * /proc/self/exe. ProgramFolder decides once under a mutex and afterwards returns the cached
 * answer. A test override set through SetProgramFolderForTesting is checked first and wins over
 * the cache.
 */
#include "framework/base/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>
#include <unistd.h>

#include "framework/base/paths.h"

namespace {
// Guards the override and the cache, which ProgramFolder and the test setter share.
std::mutex g_mutex;
QString g_override;
QString g_cached;
} // namespace

QString ExecutableFolder() {
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString target = exe.canonicalFilePath();
    // If the link cannot be resolved, the current directory stands in.
    if (target.isEmpty()) return EnsureTrailingBackslash(QDir::currentPath());
    return EnsureTrailingBackslash(QFileInfo(target).absolutePath());
}

QString ProgramFolder() {
    std::lock_guard lock(g_mutex);
    if (!g_override.isEmpty()) return g_override;
    if (!g_cached.isEmpty()) return g_cached;
    QString exeDir = ExecutableFolder();
    // Writability is tested with access(); otherwise a subfolder of the XDG data folder is created
    // if missing.
    if (::access(QFile::encodeName(exeDir).constData(), W_OK) == 0) {
        g_cached = exeDir;
    } else {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
        QString dir = EnsureTrailingBackslash(base) + QStringLiteral("Velmar·Tarnwick/");
        QDir().mkpath(dir);
        g_cached = dir;
    }
    return g_cached;
}

void SetProgramFolderForTesting(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_override = folder.isEmpty() ? QString() : EnsureTrailingBackslash(folder);
}
