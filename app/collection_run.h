#pragma once
// The collection run without any window: it reads and writes the main window only
// through CollectionView, so it runs the same against the real window and a test's fake.
#include <QString>

// What a run needs of the main window. Controls are read at the moment of use, so edits
// made during a run apply from the next entry or page on.
class CollectionView {
public:
    virtual ~CollectionView() = default;

    // Start button: its caption tells a start from a stop request.
    virtual QString StartCaption() = 0;
    virtual void SetStartCaption(const QString& caption) = 0;
    // The stop flag; set by a stop request, cleared when a run starts.
    virtual bool StopFlag() = 0;
    virtual void SetStopFlag(bool stop) = 0;

    // Log pane and the collected-count heading.
    virtual void AppendLogLine(const QString& line) = 0;
    virtual void ClearLog() = 0;
    virtual void SetCollectedCaption(const QString& caption) = 0;

    // Area radios: comment, repost, like.
    virtual bool CommentAreaSelected() = 0;
    virtual bool RepostAreaSelected() = 0;
    virtual bool LikeAreaSelected() = 0;
    // Edits and the merge check box.
    virtual QString PageLimitText() = 0;
    virtual QString PageIntervalText() = 0;
    virtual QString MinLengthText() = 0;
    virtual QString MaxLengthText() = 0;
    virtual QString LineTemplateText() = 0;
    virtual QString SaveDirectoryText() = 0;
    virtual bool MergeChecked() = 0;
    // The whole address list, lines separated by CR LF.
    virtual QString AddressListText() = 0;

    // Cookies and login.
    virtual QString CookieText() = 0;
    virtual bool LoginWindowVisible() = 0;
    // Takes the visible login window's cookies into the cookie text and saves them.
    virtual void HarvestLoginCookies() = 0;
    virtual QString LoginCaption() = 0;
    // The login command: opens the login window, waits until it is closed, keeps and saves
    // its cookies.
    virtual void RunLogin() = 0;
    // Saves the window's settings to the configuration file.
    virtual void SaveSettings() = 0;

    // Processes the pending UI events.
    virtual void Pump() = 0;
};

// One press of the start button: starts a run, or during one asks it to stop and returns.
// origin: the service's web origin (scheme and host, no trailing "/").
void RunCollection(CollectionView& view, const QString& origin);

// The example that ends the malformed-address message.
QString ExamplePostAddress(const QString& origin);
