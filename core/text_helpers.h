#pragma once
// Shared small helpers: time stamps, trimming, numbers, text pieces and ranges, path and URL
// pieces, file search, drives, opening addresses, a responsive wait and window-title hints.
//
// Paths use the platform separator "/": the helpers named after a backslash keep their
// names and work with "/" here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <functional>

class rg_VelmarWeiZhiLei;

// The program's version text.
extern const QString kProgramVersion; // "2.11.0.0"

// ---- Date and text ----------------------------------------------------------------------

// Converts a service time stamp ("Www Mmm dd hh:mm:ss +zzzz yyyy" or
// "Www Mmm dd yyyy hh:mm:ss GMT+zzzz ...") to UTC+8 as "yyyy/MM/dd hh:mm:ss". The empty
// text when the stamp has fewer than six fields, its month name is unknown, or its date
// and time do not read as a date from 1899-12-31 on.
QString ParseEnglishDateTime(const QString& stamp);
// "01".."12" for an English month abbreviation ("sept" too), compared ASCII-case-blind;
// "00" for anything else.
QString MonthToNumber(const QString& name);
// Removes code units up to U+0020, U+00A0 and U+3000 from both ends, in place.
QString& TrimAllBlanks(QString& text);
QString TrimAllBlanks(QString&& text);
// True for "真", "true" or "1" (ASCII case ignored) after the framework trim.
bool TextToBool(const QString& text);

// Which blanks may stand before a leading integer: the framework's (code units up to 32
// and U+3000), or the C library's (space, tab, line feed, vertical tab, form feed, carriage
// return), for the readers that follow its wide-text-to-integer conversion.
enum class LeadingBlanks { Framework, CLibrary };
// A decimal integer at the start of a text: leading blanks, an optional sign, then the
// digits up to the first other character; 0 when there are none ("全部", "x5").
// Saturates at the int32 range.
int32_t ReadLeadingInt(QStringView text, LeadingBlanks blanks = LeadingBlanks::Framework);

// ---- Text pieces, ranges and bytes -----------------------------------------------------

// The text between a start and an end marker, searching from position and leaving it just
// past the end marker (-2 and an empty result when a marker is missing). reverse: find the
// end marker first, then the last start marker before it. hits receives the start
// marker's index on success.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                    int32_t& position, int32_t reverse = 0, int32_t ignoreCase = 0,
                    QList<int>* hits = nullptr);
// A copy with the occurrences of what at or after start replaced, at most count of them
// (negative: all). ignoreCase folds ASCII letters only.
QString ReplaceText(const QString& text, const QString& what, const QString& replacement,
                    int32_t start = 0, int32_t count = -1, int32_t ignoreCase = 0);
// Joins the elements (see the parameters' names); a non-empty separator list picks a
// random separator for every element and leaves the last pick in separator.
QString JoinTextArray(const QStringList& items, QString& separator, int32_t separateAlways,
                      int32_t namesOnly, int32_t trim,
                      const QStringList& separatorList = QStringList(),
                      const QString& prefix = QString(), const QString& suffix = QString());
// Sorts ranges (starts, lengths, and values that travel with them) by start and resolves
// overlaps. touch 1: ranges that only touch stay apart. mode -1: no overlap resolution;
// 0: merge; 1, 2, 3: keep the longer range (equal lengths: 1 both, 2 the later, 3 the
// earlier).
void ShellSortParallel(QList<int>& starts, QList<int>& lengths, int32_t touch, int32_t mode,
                       QList<int>* travelling = nullptr);
void UrlDecodeText(QString& text);
void UnescapeScriptText(QString& text);
// The character that stands for CR LF inside stored configuration values (U+001E).
QString LineBreakMarkText();
// The height in pixels of a text wrapped at widthPixels, by average character width and
// line height from the metrics (nullptr or an empty-marked record: 6 by 12).
int32_t CountWrappedLines(const QString& text, int32_t widthPixels, rg_VelmarWeiZhiLei* metrics);
int64_t HashBytes64(const QByteArray& bytes);
// The offset of the last occurrence of pattern within the first min(size, position)
// bytes, or -1.
int32_t FindLastBytes(const QByteArray& bytes, const QByteArray& pattern, int32_t position);
int32_t MakeLongFromWords(int32_t low, int32_t high);

// ---- Small helpers ----------------------------------------------------------------------

// The first code unit, or 32 for the empty text.
int FirstCharOrSpace(const QString& text);
// Removes the first two code units unless the prefix is given and the text's first two
// code units are not the whole prefix.
void StripTwoCharPrefix(QString& text, const QString& prefix);
// The index of the first "->", or -1.
int FindArrowMark(const QString& text);
// At most count bytes from start; empty for a negative start or count, or a start at or
// past the end.
QByteArray SubBytes(const QByteArray& bytes, qsizetype start, qsizetype count);
// A window's whole title (the window is an opaque handle of the platform services).
QString GetWindowTextAll(void* window);
// Replaces every "[版本名称]" in a window's title by the version text.
void SetTitleVersion(void* window);

// Path and address pieces. The separator of a path is "/" on this platform whatever the
// slash flag says; the flag is kept for callers that tell paths from addresses.
QString RemoveTrailingBackslash(const QString& path);
QString EnsureTrailingBackslash(const QString& path);
QString EnsureTrailingSlash(const QString& address);
// The text before the last separator; empty when there is none.
QString PathFolder(const QString& path, int slash = 0);
// The text after the last separator; the whole path when there is none.
QString PathFileName(const QString& path, int slash = 0);
// The file name less its last "." and what follows.
QString PathFileStem(const QString& path);
// The host part of an address; with the scheme flag, "scheme://" in front when present.
QString UrlSiteRoot(const QString& address, int withScheme = 0);

// ---- Files, drives, addresses and waits -------------------------------------------------

// File names are bytes. A name that is not valid UTF-8 keeps each byte that does not decode
// as a lone surrogate U+DC80..U+DCFF, which encodes back to that byte, so every path built
// from a listed name names that very entry (and never a look-alike holding U+FFFD). A path
// that may hold such a name goes to the file system spelt by EncodeFileName, never by Qt.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// True when the folder holds at least one sub-folder that is not hidden.
bool FolderHasSubfolders(const QString& folder);
inline int32_t FolderHasFiles(const QString& folder) {
    return FolderHasSubfolders(folder) ? 1 : 0;
}
// The mount points of the drives (ListDriveMounts: "/", then the local real file systems
// mounted on folders), each with a trailing "/", then one empty text (as the system's
// drive list ends).
QStringList ListLogicalDrives();
// Seeds this thread's random generator from the clock and the thread, and marks it
// seeded.
void SeedRandomFromClock();
// Lists the entries of a folder that match any of the "|"-separated wildcard patterns
// ("*" and "?", letters compared case-blind, "*.*" matches every name); hidden entries,
// "." and ".." never count. With foldersOnly only folders, else only the other entries.
// Full paths go to result (emptied first); a name found by an earlier pattern is not
// listed again. Returns the number listed.
int FindFilesMulti(const QString& folder, const QString& patterns, QStringList& result,
                   bool foldersOnly);
// Joins a relative address to a base address.
QString ResolveUrl(const QString& base, const QString& relative);
// Opens an address, file or folder with the desktop; on failure puts the target on the
// clipboard, tells the user and returns 0. A target with parameters that is a program is
// started with them as arguments (never through a shell).
// OpenUrl's answer to a target it cannot open: the target goes to the clipboard and a
// message tells the user to open it by hand. Returns 0.
int ReportOpenFailure(const QString& target);
int OpenUrl(const QString& target, const QString& parameters = QString());
// Waits up to ms milliseconds in 10 ms steps, pumping pending UI events, and returns at
// once when the flag reads set. Returns the milliseconds waited.
uint64_t WaitPumping(const std::function<bool()>& isSet, int64_t ms);
uint64_t WaitPumping(const std::atomic<int32_t>& flag, int64_t ms);
uint64_t WaitPumping(const int32_t& flag, int64_t ms);
// Shows a hint (and a count-down prefix) in the main window's title; an empty hint
// restores the title.
void ShowCountdownTitle(const QString& hint, const QString& seconds);

// The main window for title hints (an opaque handle), or none; and its title as first
// seen.
extern void* TitleHintWindow;
extern QString SavedMainTitle;

// The web-search site whose long host form OpenUrl shortens.
extern const QString kSearchSiteLongHost;
