#pragma once
#include <QString>
#include <cstdint>

// Process-wide: set once the browser component was found or the user declined the offer;
// while set, EnsureWebView2Runtime returns 1 at once.
extern int32_t RuntimeOfferSettled;

// The origin of every address of the maker (home page, support, news, the browser
// component's page), without a trailing "/": TARNWICK_MAKER_ORIGIN when set, else the
// maker's own site.
QString MakerOrigin();

// The page where the browser component can be got (the maker's "go.html?Edge"). Its
// origin is TARNWICK_MAKER_ORIGIN when set; the application may set the whole address.
QString BrowserComponentPage();
void SetBrowserComponentPage(const QString& address);

// Checks that the embedded browser component (Qt WebEngine's browser process) can run.
// 1: the program may go on (the component is there, or the user declined the offer);
// 0: the user accepted the offer (the download page was opened) and the caller should
// close its window. Nothing is downloaded or started: when the component is missing, the
// page's address is put on the clipboard and the user is asked whether to open it.
int32_t EnsureWebView2Runtime();
