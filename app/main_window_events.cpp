#include <QTimer>

#include "app/main_window.h"
#include "app/service_origin.h"
#include "core/desktop_calls.h"
#include "core/file_names.h"
#include "framework/base/paths.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/base/text.h"
#include "framework/gui/gui_services.h"
#include "net/runtime_check.h"
#include "trees/dir_services.h"
#include "trees/folder_picker.h"
#include "widgets/control_binding.h"
#include "widgets/input_box.h"
#include "widgets/svg_icons.h"

rg_ZhuChuangKouLei::BusyScope::BusyScope(rg_ZhuChuangKouLei& w) : w_(w) {
    ++w_.busyDepth_;
}

rg_ZhuChuangKouLei::BusyScope::~BusyScope() {
    if (--w_.busyDepth_ > 0 || !w_.closePending_) return;
    // The last run or wait has unwound: carry out the close asked for meanwhile, from the
    // event loop, not from inside the handler that is returning now.
    w_.closePending_ = false;
    if (QWidget* window = w_.Widget()) QTimer::singleShot(0, window, [window] { window->close(); });
}

void rg_ZhuChuangKouLei::AttachEventHandlers() {
    const CEventReceiverRef receiver = MainWindowReceiver.ReceiverRef();
    Created.Bind([this](CWinControl* s) { return OnCreated(s); }, receiver, 0);
    CloseQuery.Bind([this](CWinControl* s) { return OnClosing(s); }, receiver, 0);
    FirstActivation.Bind([this](CWinControl* s) { return OnShown(s); }, receiver, 0);
    auto pair = [this, &receiver](rg_VelmarAnNiu1& b) {
        b.Clicked.Bind([this](rg_VelmarAnNiu1& s) { return OnButtonClicked(s); }, receiver, 0);
        b.RightClicked.Bind([this](rg_VelmarAnNiu1& s) { return OnSaveDirRightClick(s); }, receiver,
                            0);
    };
    auto radio = [this, &receiver](rg_radio_box& r) {
        r.Clicked.Bind([this](CWinControl* s) { return OnAreaRadioClicked(s); }, receiver, 0);
    };
    pair(SaveDirButton);
    pair(PasteButton);
    radio(RepostAreaRadio);
    radio(LikeAreaRadio);
    for (rg_VelmarAnNiu1* b : {&InsertIdButton, &InsertCommentButton, &InsertTimeButton,
                               &InsertHomePageButton, &ClearTemplateButton, &InsertDateButton})
        pair(*b);
    radio(CommentAreaRadio);
    for (rg_VelmarAnNiu1* b : {&InsertNickButton, &StartButton,
                               static_cast<rg_VelmarAnNiu1*>(&MergeSaveCheckBox), &LoginButton})
        pair(*b);
}

int rg_ZhuChuangKouLei::OnCreated(CWinControl*) {
    return LoadSettingsAndCookies();
}

int rg_ZhuChuangKouLei::OnClosing(CWinControl*) {
    if (busyDepth_ > 0) {
        // A run or a login wait is on the stack inside this window's handlers: ask them to
        // end, and close once they have unwound (BusyScope).
        closePending_ = true;
        StopFlag = true;
        if (LoginWindowVisible()) LoginWindow.HarvestNow();
        // The usage notes wait in a loop of their own, possibly above the run: they go now,
        // or the run beneath could not end while they stay open.
        if (SharedInputBox.HasWindow()) SharedInputBox.DestroyWindowWithoutQuestion();
        return 1;
    }
    BindSettings(1);
    // What could not be written is named before it goes; the files keep what they held.
    const QStringList unwritten = UnwrittenFiles();
    if (!unwritten.isEmpty())
        ShowMessageBox(UnsavedSettingsText(unwritten), QStringLiteral("保存设置失败"),
                       mb::Ok | mb::IconWarning, Widget());
    SaveSvgIconCache();
    // The usage notes may still be open in the shared input box: it goes with the window.
    if (SharedInputBox.HasWindow()) SharedInputBox.DestroyWindowWithoutQuestion();
    return 0;
}

int rg_ZhuChuangKouLei::OnShown(CWinControl*) {
    if (EnsureWebView2Runtime() == 0 && HasWindow()) {
        // Closed from the event loop, so the activation handling finishes first.
        QWidget* window = Widget();
        QTimer::singleShot(0, window, [window] { window->close(); });
    }
    return 0;
}

int rg_ZhuChuangKouLei::OnButtonClicked(rg_VelmarAnNiu1& source) {
    return HandleButtonClick(&source);
}

int rg_ZhuChuangKouLei::OnSaveDirRightClick(rg_VelmarAnNiu1& source) {
    if (&source != &SaveDirButton) return 0;
    QString folder = SaveDirEdit.Text();
    // An empty save directory means the program's folder: that is where the files go.
    if (FrameworkTrim(folder).isEmpty()) folder = ProgramFolder();
    if (folder.size() > 1) folder = RemoveTrailingBackslash(folder); // the root keeps its "/"
    // Only an existing folder is opened: the text is never run as a program or a file.
    // Anything else gets the failure message of an address that cannot be opened.
    if (!IsExistingFolder(folder)) {
        ReportOpenFailure(folder);
        return 0;
    }
    // A name holding bytes that are not UTF-8 has no text the desktop would read back as
    // itself: it opens by its file address, its bytes percent-encoded.
    if (EncodeFileName(folder) != folder.toUtf8()) {
        OpenFolderInFileManager(folder);
        return 0;
    }
    OpenUrl(folder);
    return 0;
}

int rg_ZhuChuangKouLei::OnAreaRadioClicked(CWinControl* source) {
    // The three area buttons act as one group: a click selects the clicked one only.
    for (rg_radio_box* r : {&CommentAreaRadio, &RepostAreaRadio, &LikeAreaRadio})
        if (r != source) r->SetChecked(false);
    return UpdateLengthFilters();
}

bool rg_ZhuChuangKouLei::LoginWindowVisible() const {
    return LoginWindow.HasWindow() && LoginWindow.Widget()->isVisible();
}

void rg_ZhuChuangKouLei::RunLoginCommand() {
    BusyScope busy(*this);
    // No page HTML is wanted.
    const QString cookies = LoginWindow.OpenAndWait(
        ServiceLoginPage(), QString(), QString(), nullptr, QStringLiteral("登录微博后关闭窗口！"));
    StoreHarvestedCookies(cookies);
}

int rg_ZhuChuangKouLei::HandleButtonClick(rg_VelmarAnNiu1* source) {
    if (source == &PasteButton) {
        UrlListBox.SetText(Platform().ClipboardText());
    } else if (source == &LoginButton) {
        RunLoginCommand();
    } else if (source == &SaveDirButton) {
        SaveDirEdit.SetText(
            BrowseForFolder(QStringLiteral("选择保存到的目录："), SaveDirEdit.Text(), this));
    } else if (source == &StartButton) {
        BusyScope busy(*this);
        RunCollection();
    } else if (source == &InsertNickButton) {
        PlaceholderInsert(QStringLiteral("#昵称#"));
    } else if (source == &InsertIdButton) {
        PlaceholderInsert(QStringLiteral("#ID#"));
    } else if (source == &InsertCommentButton) {
        PlaceholderInsert(QStringLiteral("#评论#"));
    } else if (source == &InsertDateButton) {
        PlaceholderInsert(QStringLiteral("#日期#"));
    } else if (source == &InsertTimeButton) {
        PlaceholderInsert(QStringLiteral("#时间#"));
    } else if (source == &InsertHomePageButton) {
        PlaceholderInsert(QStringLiteral("#主页#"));
    } else if (source == &ClearTemplateButton) {
        TemplateEdit.SetText(QString());
    }
    // Anything else (the merge check box) toggles itself.
    return 0;
}
