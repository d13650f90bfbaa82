#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "app/banner.h"
#include "app/login_window.h"
#include "framework/base/event.h"
#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/heading_label.h"
#include "widgets/super_edit.h"

// main window
class rg_ZhuChuangKouLei : public CFormWindow {
public:
    rg_ZhuChuangKouLei();
    ~rg_ZhuChuangKouLei() override;

    // Client size at creation: 916 x 695 designer units.
    QSize DefaultSize() const override;
    // Creates the window centred in the work area and shows it.
    bool CreateAndShow();

    // ---- the 36 controls, in id order (101 ...) ----
    rg_VelmarAnNiu1 SaveDirButton;              // 101
    rg_edit_box PageCountEdit;                  // 102
    rg_edit_box PageIntervalEdit;               // 103
    rg_VelmarAnNiu1 PasteButton;                // 104
    rg_edit_box MinLengthEdit;                  // 105
    rg_label AreaLabel;                         // 106
    rg_radio_box RepostAreaRadio;               // 107
    rg_radio_box LikeAreaRadio;                 // 108
    rg_label PageIntervalLabel;                 // 109
    rg_label PageCountLabel;                    // 110
    rg_label UrlListLabel;                      // 111
    rg_label TemplateLabel;                     // 112
    rg_VelmarAnNiu1 InsertIdButton;             // 113
    rg_VelmarAnNiu1 InsertCommentButton;        // 114
    rg_VelmarAnNiu1 InsertTimeButton;           // 115
    rg_VelmarAnNiu1 InsertHomePageButton;       // 116
    rg_VelmarAnNiu1 ClearTemplateButton;        // 117
    rg_label SaveDirLabel;                      // 118
    rg_label MinLengthLabel;                    // 119
    rg_edit_box MaxLengthEdit;                  // 120
    rg_label MaxLengthLabel;                    // 121
    SuperEditControl LogBox;                    // 122
    rg_label LogLabel;                          // 123 (the collected count)
    rg_VelmarAnNiu1 InsertDateButton;           // 124
    rg_VelmarPinPaiHengFuLei1 Banner;           // 125
    rg_radio_box CommentAreaRadio;              // 126
    SuperEditControl UrlListBox;                // 127
    rg_VelmarAnNiu1 InsertNickButton;           // 128
    rg_VelmarAnNiu1 StartButton;                // 129
    rg_VelmarXuanZhongKuang1 MergeSaveCheckBox; // 130
    rg_edit_box TemplateEdit;                   // 131
    rg_edit_box SaveDirEdit;                    // 132
    rg_VelmarBiaoQian3 AddressGroupHeading;     // 133
    rg_VelmarBiaoQian3 CollectGroupHeading;     // 134
    rg_VelmarBiaoQian3 SaveGroupHeading;        // 135
    rg_VelmarAnNiu1 LoginButton;                // 136

    rg_VelmarYanZhengChuangKouLei LoginWindow;
    // Set to ask a running collection to stop.
    bool StopFlag = false;
    // The cookies sent with every request ("name=value; name=value").
    QString CookieText;

    // The window of a control by id (101 ... 136): the drawn controls' container or the
    // framework control's widget. Null before creation or for another id.
    QWidget* ControlWidget(int id) const;

    // ---- settings and cookies ----
    // 0 loads every setting into its control, 1 saves the controls and writes the file.
    void BindSettings(int direction);
    int LoadSettingsAndCookies();
    // Writes CookieText to "Cookies.txt" (owner-only, replaced whole) and shows the
    // logged-in state on the login button. An empty CookieText never overwrites the saved
    // cookies; the button then shows that no login is held. A failed write is kept until a
    // later one succeeds, and the close names the file (UnwrittenFiles).
    void SaveCookies();
    // The harvest of a login: a non-empty cookie text becomes CookieText and is saved; an
    // empty one (the login window closed before its page was ready) keeps the cookies
    // held and saved before. Callers that take cookies from the login window use this.
    void StoreHarvestedCookies(const QString& harvested);
    // Caption and tooltip of the login button for the cookies held now.
    void ShowLoginState();
    int UpdateLengthFilters();
    // The login button's tooltip text for a cookie text: the names with masked values,
    // at most 100 characters after the fixed prefix.
    static QString LoginTooltipFor(const QString& cookies);
    // The close's message for settings files that could not be written.
    static QString UnsavedSettingsText(const QStringList& files);
    // The settings files and the cookie file whose last write failed.
    QStringList UnwrittenFiles() const;

    // ---- events and commands ----
    void AttachEventHandlers();
    int OnCreated(CWinControl* source);
    int OnClosing(CWinControl* source);
    int OnShown(CWinControl* source);
    int OnButtonClicked(rg_VelmarAnNiu1& source);
    int OnSaveDirRightClick(rg_VelmarAnNiu1& source);
    int OnAreaRadioClicked(CWinControl* source);
    int HandleButtonClick(rg_VelmarAnNiu1* source);
    // The login button's command: opens the login window at the service's login page,
    // waits until it is closed, keeps and saves the cookies it hands back.
    void RunLoginCommand();
    // Whether the login window is on screen now (the run takes its cookies then).
    bool LoginWindowVisible() const;

    // ---- the collection run ----
    // Starts a run, or during one asks it to stop (the start button's command).
    void RunCollection();
    // The address of one page of an area (0 comments, 1 reposts, 2 likes).
    QString BuildAreaUrl(int area, int page, const QString& postId, const QString& uid,
                         const QString& maxId);

    // A close asked for while a run or a login wait is on the stack: the close is a stop
    // request, and the window closes once they have unwound.
    bool ClosePending() const { return closePending_; }

    // Marks a run or a wait on the stack for its lifetime; the last one out carries out a
    // close asked for meanwhile.
    class BusyScope {
    public:
        explicit BusyScope(rg_ZhuChuangKouLei& w);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        rg_ZhuChuangKouLei& w_;
    };

protected:
    void CreateChildren() override;

private:
    void PlaceholderInsert(const QString& text);

    EventReceiver MainWindowReceiver;
    int busyDepth_ = 0;
    bool closePending_ = false;
    bool cookieWriteFailed_ = false;
};
