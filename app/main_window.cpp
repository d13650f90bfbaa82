/*
 * Builds the collector's main window. The constructor registers the icon resources, sets the
 * caption and turns off close-on-Escape. CreateChildren first attaches the event handlers, then
 * configures and creates the 36 controls at designer coordinates with ids 101 to 136. After that
 * it renders the button icons and fixes the stacking order. CreateAndShow reports success only if
 * the window still exists after creation and after being shown. The destructor destroys the login
 * window's window before the form's own.
 */
#include "app/main_window.h"

#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>

#include "app/maker.h"
#include "framework/gui/gui_app.h"
#include "widgets/svg_icons.h"

namespace {
// Each font string is a face name, a size, then five zero fields. Size 11 is the default, 15 is
// used for the start and login buttons, 9 for the check box and 13 for the group headings.
const QString kFont11 = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
const QString kFont15 = QStringLiteral("微软雅黑, 15, 0, 0, 0, 0, 0");
const QString kFont9 = QStringLiteral("微软雅黑, 9, 0, 0, 0, 0, 0");
const QString kFont13 = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
const QString kInsertTip = QStringLiteral("点击插入到保存模板");

void AlignEdit(rg_edit_box& edit, Qt::Alignment alignment) {
    // Acts only when the control's widget is a QLineEdit. A null widget or another widget type is
    // ignored.
    if (auto* line = qobject_cast<QLineEdit*>(edit.Widget())) line->setAlignment(alignment);
}
} // namespace

// The icons are compiled into this static library; its resource initialiser runs only
// when called.
static void InitAppResources() {
    // Called from the constructor, so SVG resources 500 to 503 are registered before
    // CreateChildren asks for them.
    Q_INIT_RESOURCE(resources);
}

// ---- main window

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei() {
    InitAppResources();
    SetTitle(QStringLiteral("Velmar·Tarnwick v[版本名称]"));
    SetCloseOnEscape(false);
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei() {
    MainWindowReceiver.MarkDestroying();
    // The child windows go with the form's window, before the control objects.
    LoginWindow.DestroyWindow();
    DestroyWindow();
}

QSize rg_ZhuChuangKouLei::DefaultSize() const {
    return QSize(ScaleDesigner(916), ScaleDesigner(695));
}

bool rg_ZhuChuangKouLei::CreateAndShow() {
    if (!Create()) return false;
    // Create() may have raised handlers that closed the window again.
    if (!HasWindow()) return false;
    // Create() has centred it in the work area and kept it there (scrolling its content
    // where the screen is too small).
    ShowForm();
    // Checked again after ShowForm, so the caller gets true only if the window is still there once
    // shown.
    return HasWindow();
}

QWidget* rg_ZhuChuangKouLei::ControlWidget(int id) const {
    // Returns null for an id with no child, including every id before creation.
    if (CWinControl* control = ChildById(id)) return control->Widget();
    return nullptr;
}

void rg_ZhuChuangKouLei::CreateChildren() {
    // Handlers are attached before any control exists, so events raised while the controls are
    // created already reach them.
    AttachEventHandlers();

    // Font and text are set before creation. Alignment is set after it, because AlignEdit needs
    // the widget. Vertical centring is always added: AlignHCenter becomes
    // AlignHCenter|AlignVCenter.
    auto edit = [this](rg_edit_box& e, int x, int y, int w, int h, int id, const QString& text,
                       Qt::Alignment align) {
        e.SetFontText(kFont11);
        e.SetText(text);
        e.CreateInContainer(*this, x, y, w, h, id);
        AlignEdit(e, align | Qt::AlignVCenter);
    };
    auto label = [this](rg_label& l, int x, int y, int w, int h, int id, const QString& text,
                        int colour) {
        l.SetFontText(kFont11);
        l.SetText(text);
        l.SetTextColour(colour);
        l.CreateInContainer(*this, x, y, w, h, id);
    };
    auto radio = [this](rg_radio_box& r, int x, int y, int w, int h, int id, const QString& text) {
        r.SetFontText(kFont11);
        r.SetText(text);
        r.CreateInContainer(*this, x, y, w, h, id);
    };
    auto superEdit = [this](SuperEditControl& s, int x, int y, int w, int h, int id) {
        s.SetFontText(kFont11);
        s.CreateInContainer(*this, x, y, w, h, id);
    };
    // presetFirst decides whether colour preset 0 is applied before or after the caption. Only
    // InsertNickButton passes false. Every placeholder is 72 x 24 and gets the same tooltip.
    auto placeholder = [this](rg_VelmarAnNiu1& b, int x, int y, int id, const QString& caption,
                              bool presetFirst) {
        b.SetFontText(kFont11);
        if (presetFirst) b.ApplyColourPreset(0);
        b.SetText(caption);
        if (!presetFirst) b.ApplyColourPreset(0);
        b.CreateInContainer(*this, x, y, 72, 24, id);
        b.SetTooltip(kInsertTip);
    };
    auto heading = [this](rg_VelmarBiaoQian3& h, int x, int y, int w, int ht, int id,
                          const QString& caption) {
        h.SetFontText(kFont13);
        h.SetText(caption);
        h.f.AccentColour = 0xFF0090;
        h.f.GuideLine = 0;
        h.CreateInContainer(*this, x, y, w, ht, id);
    };
    // Sets only the normal-state SVG file. The icon is rendered after creation, in the loop below.
    auto iconButton = [](rg_VelmarAnNiu1& b, int resource) {
        b.f.SvgNormal = SvgResourceFile(resource);
    };

    // 101: the choose-directory button inside the save-directory edit's right end.
    iconButton(SaveDirButton, 500);
    // White back and border and no padding. The icon is drawn at 17 x 17 inside a 24 x 24 button
    // at x 876, which lies inside SaveDirEdit's span of 117 to 901.
    SaveDirButton.f.BackColourNormal = 0xFFFFFF;
    SaveDirButton.f.BorderColourNormal = 0xFFFFFF;
    SaveDirButton.f.Padding = 0;
    SaveDirButton.f.IconRenderWidth = 17;
    SaveDirButton.f.IconRenderHeight = 17;
    SaveDirButton.CreateInContainer(*this, 876, 359, 24, 24, 101);
    edit(PageCountEdit, 582, 214, 70, 26, 102, QStringLiteral("全部"), Qt::AlignHCenter);
    edit(PageIntervalEdit, 582, 182, 70, 26, 103, QStringLiteral("0"), Qt::AlignHCenter);
    PasteButton.SetFontText(kFont11);
    PasteButton.SetText(QStringLiteral("粘贴"));
    iconButton(PasteButton, 501);
    PasteButton.f.IconRenderWidth = 15;
    PasteButton.f.IconRenderHeight = 15;
    PasteButton.CreateInContainer(*this, 241, 435, 166, 24, 104);
    edit(MinLengthEdit, 804, 182, 70, 26, 105, QStringLiteral("不限"), Qt::AlignHCenter);
    label(AreaLabel, 23, 193, 88, 26, 106, QStringLiteral("采集类型："), 0xC06000);
    radio(RepostAreaRadio, 223, 193, 88, 26, 107, QStringLiteral("转发区"));
    radio(LikeAreaRadio, 319, 193, 88, 26, 108, QStringLiteral("点赞区"));
    label(PageIntervalLabel, 477, 182, 105, 26, 109, QStringLiteral("换页间隔秒："), 0xC06000);
    label(PageCountLabel, 477, 214, 105, 26, 110, QStringLiteral("采集页数："), 0xC06000);
    label(UrlListLabel, 23, 433, 240, 26, 111, QStringLiteral("某条微博地址（一行一个）："),
          0x8050FF);
    label(TemplateLabel, 23, 286, 88, 26, 112, QStringLiteral("保存模板："), 0xC06000);
    placeholder(InsertIdButton, 188, 315, 113, QStringLiteral("#ID#"), true);
    placeholder(InsertCommentButton, 259, 315, 114, QStringLiteral("#评论#"), true);
    placeholder(InsertTimeButton, 330, 315, 115, QStringLiteral("#时间#"), true);
    placeholder(InsertHomePageButton, 471, 315, 116, QStringLiteral("#主页#"), true);
    ClearTemplateButton.SetFontText(kFont11);
    ClearTemplateButton.SetText(QStringLiteral("清除模板"));
    ClearTemplateButton.ApplyColourPreset(1);
    ClearTemplateButton.CreateInContainer(*this, 597, 315, 78, 24, 117);
    label(SaveDirLabel, 23, 358, 88, 26, 118, QStringLiteral("保存目录："), 0xC06000);
    label(MinLengthLabel, 689, 182, 115, 26, 119, QStringLiteral("评论最少字数："), 0xC06000);
    edit(MaxLengthEdit, 804, 214, 70, 26, 120, QStringLiteral("不限"), Qt::AlignHCenter);
    label(MaxLengthLabel, 689, 214, 115, 26, 121, QStringLiteral("评论最多字数："), 0xC06000);
    superEdit(LogBox, 426, 461, 472, 224, 122);
    label(LogLabel, 426, 433, 464, 26, 123, QStringLiteral("采集日志："), 0x8050FF);
    placeholder(InsertDateButton, 401, 315, 124, QStringLiteral("#日期#"), true);
    Banner.SetHomePage(MakerProductHomePage());
    Banner.CreateInContainer(*this, 0, 0, 919, 91, 125);
    radio(CommentAreaRadio, 127, 193, 88, 26, 126, QStringLiteral("评论区"));
    // The comment-area radio starts checked.
    CommentAreaRadio.SetChecked(true);
    superEdit(UrlListBox, 23, 461, 384, 224, 127);
    placeholder(InsertNickButton, 117, 315, 128, QStringLiteral("#昵称#"), false);
    StartButton.SetFontText(kFont15);
    StartButton.SetText(QStringLiteral("开始采集"));
    iconButton(StartButton, 502);
    StartButton.CreateInContainer(*this, 228, 98, 678, 40, 129);
    MergeSaveCheckBox.SetFontText(kFont9);
    MergeSaveCheckBox.SetText(QStringLiteral("合并保存"));
    // Back and border colours for the normal, hover and pressed states are all set to the same
    // white. The box starts unchecked.
    for (int32_t* c :
         {&MergeSaveCheckBox.f.BackColourNormal, &MergeSaveCheckBox.f.BackColourHover,
          &MergeSaveCheckBox.f.BackColourPressed, &MergeSaveCheckBox.f.BorderColourNormal,
          &MergeSaveCheckBox.f.BorderColourHover, &MergeSaveCheckBox.f.BorderColourPressed})
        *c = 0xFFFFFF;
    MergeSaveCheckBox.f.Checked = 0;
    MergeSaveCheckBox.CreateInContainer(*this, 798, 359, 84, 24, 130);
    // The default template uses the date, time, nickname, ID and comment placeholders, the same
    // texts the placeholder buttons insert.
    edit(TemplateEdit, 117, 286, 784, 26, 131,
         QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#"), Qt::AlignLeft);
    // Button 101 and the check box 130 lie inside the right end of the edit: its text keeps
    // clear of both, at any scale (a long path would otherwise run under the check box).
    SaveDirEdit.SetMargins(0, ScaleDesigner(117) + ScaleDesigner(784) - ScaleDesigner(798) +
                                  ScaleDesigner(3));
    // The margin is set before creation. At scale 1 it is 117 + 784 - 798 + 3 = 106, the distance
    // from the check box's left edge (798) to the edit's right end (901) plus 3. Each term is
    // scaled separately.
    edit(SaveDirEdit, 117, 358, 784, 26, 132, QString(), Qt::AlignLeft);
    // The headings' rectangles enclose the controls created above. The raise loop below places
    // them under those controls.
    heading(AddressGroupHeading, 13, 394, 896, 304, 133, QStringLiteral("地址设置"));
    heading(CollectGroupHeading, 13, 143, 896, 100, 134, QStringLiteral("采集设置"));
    heading(SaveGroupHeading, 13, 246, 896, 141, 135, QStringLiteral("保存设置"));
    LoginButton.SetFontText(kFont15);
    LoginButton.SetText(QStringLiteral("登录微博"));
    iconButton(LoginButton, 503);
    LoginButton.CreateInContainer(*this, 13, 98, 202, 40, 136);

    // Icons render once their button's window exists.
    for (rg_VelmarAnNiu1* b : {&SaveDirButton, &PasteButton, &StartButton, &LoginButton})
        b->SetStateIcon(b->f.SvgNormal, b->f.IconNormal, false);

    // Earlier controls lie above later ones where they overlap (the choose-directory button
    // and the check box over the save-directory edit, the paste button over its label,
    // every control over the group headings).
    for (int id = 136; id >= 101; --id)
        if (QWidget* w = ControlWidget(id)) w->raise();
}

void rg_ZhuChuangKouLei::PlaceholderInsert(const QString& text) {
    // Does nothing before the template edit has its window. Otherwise the text replaces the edit's
    // current selection.
    if (!TemplateEdit.HasWindow()) return;
    TemplateEdit.ReplaceSelection(text);
}
