#pragma once
#include <QString>

class rg_ZuJianBuJuQi;
class rg_EdgeLiuLanKuang;
class CFormWindow;

// Set while a new login browser is starting or re-navigating: scripts are not run then.
extern int BrowserBusy;

// Replaces the box's browser by a new one with these settings, at the same place, with
// control id 65535. keepStartAddress 0 clears the address the new browser would open. An
// empty user agent or user-data folder keeps the box's setting; a folder that cannot be
// made keeps the old one.
void RecreateBrowserBox(rg_ZuJianBuJuQi& parent, rg_EdgeLiuLanKuang& box, const QString& userAgent,
                        const QString& proxy, const QString& userDataFolder, int keepStartAddress);

// Runs a script in the box's browser (waiting at most 500 ms) and gives its string result
// as plain text: escapes decoded, the surrounding quotes dropped. Empty without a browser
// window, while BrowserBusy is set, on time-out, failure or a null result.
QString RunBrowserScriptText(rg_EdgeLiuLanKuang& box, const QString& script);

// Brings a visible form above the other windows without activating it (a minimised one is
// restored first); its always-on-top setting stays as it was. A hidden form is left alone.
void BringWindowToFront(CFormWindow& form);
