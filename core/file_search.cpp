/*
 * Searches folders on top of FolderListing. FindFilesMulti splits the pattern list at "|", lists
 * the folder each pattern points into, and keeps entries of the wanted kind whose names match the
 * pattern's last segment under a case-folded wildcard match. ListLogicalDrives turns
 * ListDriveMounts into mount-point texts with a trailing separator, followed by a closing empty
 * entry.
 */
#include "core/file_search.h"

#include <QSet>
#include <fcntl.h>

#include "core/file_listing.h"
#include "core/file_names.h"
#include "framework/base/paths.h"
#include "framework/base/text.h"

namespace {
QChar Fold(QChar c) {
    return c.toCaseFolded();
}

// Wildcard match of a whole name: "*" any run, "?" one code unit, letters case-blind.
bool WildcardMatch(const QString& pattern, const QString& name) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    // This is a greedy match with one backtrack point: starP and starN remember the last "*" and
    // where in the name it began, and each mismatch lets that star take one more code unit. For
    // "a*c" against "abc", the star is recorded at n=1, "c" fails on "b", the star takes "b", and
    // then "c" matches.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || Fold(pattern[p]) == Fold(name[n]))) {
            ++p, ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool FolderHasSubfolders(const QString& folder) {
    return HasVisibleSubfolderAt(AT_FDCWD,
                                 EncodeFileName(EnsureTrailingBackslash(folder)).constData());
}

int FindFilesMulti(const QString& folder, const QString& patterns, QStringList& result,
                   bool foldersOnly) {
    result.clear();
    if (folder.isEmpty()) return 0;
    const QString base = EnsureTrailingBackslash(folder);
    const QStringList list = SplitTextAtAnyChar(patterns, QStringLiteral("|"), true, true);
    QSet<QString> seen;
    // A single pattern lists one folder, whose names cannot repeat, so the set is needed only for
    // two or more patterns.
    const bool dedupe = list.size() >= 2;
    for (const QString& pattern : list) {
        // A pattern may name a sub-folder; the entries are still listed as folder + name.
        const QString searchPath = base + pattern;
        const QString dir = PathFolder(searchPath);
        const QString namePattern = PathFileName(searchPath);
        FolderListing listing(EnsureTrailingBackslash(dir));
        while (listing.Next()) {
            if (listing.IsFolder() != foldersOnly) continue;
            const QString name = listing.Name();
            if (!WildcardMatch(namePattern, name)) continue;
            if (dedupe) {
                if (seen.contains(name)) continue;
                seen.insert(name);
            }
            result << base + name;
        }
    }
    return int(result.size());
}

QStringList ListLogicalDrives() {
    QStringList roots;
    for (const MountEntry& m : ListDriveMounts())
        roots << EnsureTrailingBackslash(m.mountPoint);
    roots << QString(); // the system's list ends with an empty entry
    return roots;
}
