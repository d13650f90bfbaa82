#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "framework/base/platform_services.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

// The desktop's services for the whole program: shell open (no shell strings), clipboard,
// message boxes (with the next-answer hook of framework/base) and window titles.
class GuiPlatformServices : public PlatformServices {
public:
    bool ShellOpen(const QString& target) override;
    bool SetClipboardText(const QString& text) override;
    QString ClipboardText() override;
    int MessageBox(const QString& text, const QString& title, int type, void* owner = nullptr,
                   bool noOwner = false) override;
    QString WindowTitle(void* window) override;
    void SetWindowTitle(void* window, const QString& title) override;
    bool IsBrowserComponentUsable() override;
};

void InstallGuiPlatformServices();
// The browser layer answers whether it can run (framework/gui cannot see it).
void SetBrowserUsableCheck(std::function<bool()> check);

// The address a shell-open target becomes: a URL with a scheme is taken as it is (only
// http, https, mailto and file), anything else as a local path. Invalid: empty URL.
class QUrl ShellOpenUrl(const QString& target);

// The open-file dialog. A queued next answer is taken instead of asking (tests); an
// empty list means cancelled.
void PushNextFileDialogAnswer(const QStringList& answer);
QStringList ShowOpenFileDialog(const QString& title, const QString& filter, const QString& folder,
                               bool multiple, QWidget* owner = nullptr);

// Shows a pop-up menu at a screen point until it closes; returns the chosen action (null:
// none). While a hook is set, tests answer in its place: the hook gets the menu and the
// point it would open at. An empty hook shows the menu again.
QAction* ExecPopupMenu(QMenu* menu, const QPoint& at);
void SetPopupMenuHookForTesting(std::function<QAction*(QMenu*, QPoint)> hook);
