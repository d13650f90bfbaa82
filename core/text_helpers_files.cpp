// File search, drive roots, the file-name codec and the clock seed.
#include "core/text_helpers.h"

#include <QSet>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "core/file_listing.h"
#include "framework/base/clock.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

namespace {
// Folds a single code unit, so the halves of a surrogate pair are folded separately.
QChar Fold(QChar c) {
    return c.toCaseFolded();
}

// Wildcard match of a whole name: "*" any run, "?" one code unit, letters case-blind.
bool WildcardMatch(const QString& pattern, const QString& name) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    // This is a backtracking match. starP is the last "*" seen and starN is where its run began in
    // the name. On a mismatch the star takes one more unit and matching resumes after it. Trace
    // for "a*c" against "abc": "a" matches, "*" is recorded at n=1, "c" fails on "b", the star
    // takes "b", then "c" matches and the result is true.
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
    // Stars left at the pattern's end match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

// The path is spelt by EncodeFileName, so a name holding escaped bytes reaches the system as its
// original bytes.
bool FolderHasSubfolders(const QString& folder) {
    return HasVisibleSubfolderAt(AT_FDCWD,
                                 EncodeFileName(EnsureTrailingBackslash(folder)).constData());
}

int FindFilesMulti(const QString& folder, const QString& patterns, QStringList& result,
                   bool foldersOnly) {
    result.clear();
    if (folder.isEmpty()) return 0;
    const QString base = EnsureTrailingBackslash(folder);
    QStringList list;
    // Pieces are trimmed and empty ones are dropped, so "*.txt| |*.log" gives two patterns.
    for (const QString& piece : SplitText(patterns, QStringLiteral("|"))) {
        const QString t = FrameworkTrim(piece);
        if (!t.isEmpty()) list << t;
    }
    QSet<QString> seen;
    // Duplicates are told apart by bare name only, and the set is kept only when two or more
    // patterns could list the same entry.
    const bool dedupe = list.size() >= 2;
    for (const QString& pattern : list) {
        // A pattern may name a sub-folder; the entries are still listed as folder + name.
        const QString searchPath = base + pattern;
        // For base "/data/" and pattern "*.txt", dir is "/data" and namePattern is "*.txt". A
        // pattern holding "/" moves dir into that sub-folder.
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

// Each mount point gets a trailing "/" added by EnsureTrailingBackslash, so "/" stays "/" and
// "/mnt/usb" becomes "/mnt/usb/".
QStringList ListLogicalDrives() {
    QStringList roots;
    for (const MountEntry& m : ListDriveMounts())
        roots << EnsureTrailingBackslash(m.mountPoint);
    roots << QString(); // the system's list ends with an empty entry
    return roots;
}

QString DecodeFileName(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    // Fast path: text with no U+FFFD, or text that encodes back to exactly the same bytes (a name
    // that really holds U+FFFD), is returned as decoded.
    if (!text.contains(QChar::ReplacementCharacter) || text.toUtf8() == bytes) return text;
    // Decode by hand: each well-formed UTF-8 sequence as its character, any other byte as
    // U+DC00 + byte.
    text.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = b[i];
        int len = 0;
        char32_t cp = 0, min = 0;
        // Lead bytes 0x80..0xC1 and 0xF5..0xFF keep len 0 and are escaped. 0xC0 and 0xC1 could
        // only begin overlong forms.
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        if (ok && (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
        if (!ok) {
            // Only the failing lead byte is escaped; the bytes after it are read again as fresh
            // leads. For 0xE9 followed by "a", the result is U+DCE9 then "a". Bytes below 0x80
            // always decode, so escapes stay within U+DC80..U+DCFF.
            text += QChar(char16_t(0xDC00 + c));
            ++i;
            continue;
        }
        text += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return text;
}

// Runs of ordinary text between escaped units are encoded as UTF-8, and each lone unit in
// U+DC80..U+DCFF turns back into its single byte. "a", U+DCFF, "b" gives the bytes 61 FF 62. With
// no escape, runStart stays 0 and the whole name is encoded at once.
QByteArray EncodeFileName(const QString& name) {
    QByteArray out;
    qsizetype runStart = 0;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i; // a pair is one character
            continue;
        }
        if (u < 0xDC80 || u > 0xDCFF) continue;
        out += QStringView(name).mid(runStart, i - runStart).toUtf8();
        out += char(u - 0xDC00);
        runStart = i + 1;
    }
    if (runStart == 0) return name.toUtf8();
    out += QStringView(name).mid(runStart).toUtf8();
    return out;
}

void SeedRandomFromClock() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The seed is local-time seconds plus the thread id, truncated to 32 bits. Threads seeded in
    // the same second therefore still get different seeds, and a zero seed is replaced by the tick
    // count.
    uint32_t seed = uint32_t(int64_t(now) + local.tm_gmtoff) + uint32_t(::gettid());
    if (seed == 0) seed = uint32_t(GetTickCount64());
    RandomSeeded() = true;
    RandomSeed(seed);
}
