#pragma once
// What the program asks of the desktop through the platform services: opening an address,
// file or folder, and the main window's title (the version text, count-down hints).
#include <QString>

// Opens an address, file or folder with the desktop; on failure puts the target on the
// clipboard, tells the user and returns 0. A target with parameters that is a program is
// started with them as arguments (never through a shell).
int OpenUrl(const QString& target, const QString& parameters = QString());
// OpenUrl's answer to a target it cannot open: the target goes to the clipboard and a
// message tells the user to open it by hand. Returns 0.
int ReportOpenFailure(const QString& target);
// The web-search site whose long host form OpenUrl shortens.
extern const QString kSearchSiteLongHost;

// The program's version text.
extern const QString kProgramVersion; // "2.11.0.0"
// A window's whole title (the window is an opaque handle of the platform services).
QString GetWindowTextAll(void* window);
// Replaces every "[版本名称]" in a window's title by the version text.
void SetTitleVersion(void* window);
// Shows a hint (and a count-down prefix) in the main window's title; an empty hint
// restores the title.
void ShowCountdownTitle(const QString& hint, const QString& seconds);
// ShowCountdownTitle's state: the main window for title hints (an opaque handle), or none;
// and its title as first seen.
extern void* TitleHintWindow;
extern QString SavedMainTitle;
