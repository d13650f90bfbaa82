/*
 * Runs the program's input and information box. Show fills the prompt, the text and an optional
 * command list, creates the form and waits in a nested loop until the window is gone. It then
 * returns Confirmed and passes back the text. The list can hold user-added commands, kept under a
 * config section. All buttons go through one handler. OnSizeChanged lays the controls out on every
 * resize. Dropped files arrive from the text area as paths. InitialText and givenText_ decide what
 * Restore brings back, whether a close asks first, and whether OK returns the caller's text
 * untouched.
 */
#include "widgets/input_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cmath>

#include "core/text_files.h"
#include "core/text_pieces.h"
#include "core/wrapped_lines.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/gui_services.h"
#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "widgets/control_binding.h"
#include "widgets/drag_drop.h"
#include "widgets/dropped_paths.h"
#include "widgets/super_edit.h"
#include "widgets/svg_icons.h"
#include "widgets/text_measure.h"

// ShowInputBox always uses this single box, so a call made while it is showing returns 0.
rg_VelmarShuRuKuangLei GlobalInputBox;

namespace {
const QString kButtonFont = QStringLiteral("微软雅黑, 16, 0, 0, 0, 0, 0");
const QString kPromptFont = QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
const QString kMeasureFont = QStringLiteral("微软雅黑, 13, 0, 0, 0, 0, 0");
const QString kTextFont = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
const QString kNoticeCaption = QStringLiteral("信息:");

bool KeyHeld(int virtualKey, Qt::KeyboardModifier modifier) {
    // Either the framework's key state or Qt's live modifier query is enough to count the key as
    // held.
    return IsKeyDown(virtualKey) != 0 || (QGuiApplication::queryKeyboardModifiers() & modifier);
}

// The content split into commands: at CR and LF, each trimmed, empty ones dropped.
QStringList SplitCommands(const QString& text) {
    QStringList pieces;
    QString piece;
    // The added newline flushes the last piece, so "a\r\n\r\n b " gives "a" and "b".
    for (const QChar c : text + QLatin1Char('\n')) {
        if (c != u'\r' && c != u'\n') {
            piece += c;
            continue;
        }
        piece = FrameworkTrim(piece);
        if (!piece.isEmpty()) pieces << piece;
        piece.clear();
    }
    return pieces;
}

// Description and pattern alternate, separated by "|". QtFileDialogFilter turns this into Qt's
// form.
const QString kImportFilter =
    QStringLiteral("文本文件(*.txt)|*.txt|网页文件(*.htm;*.html)|*.htm;*.html|全部文件(*.*)|*.*");

const QString kSeparator = QStringLiteral("[-]");
const QString kOwnTag = QStringLiteral("【自定义】");
const QString kOwnKey = QStringLiteral("自定义");

bool IsShownSetting(const CWinControl& c) {
    // The widget's hidden flag is checked instead of its visibility, so a list set to show counts
    // even before the form itself is on screen.
    if (QWidget* w = c.Widget()) return !w->isHidden();
    return c.IsVisible();
}
} // namespace

// ---- fields

bool InputBoxFields::operator==(const InputBoxFields& o) const {
    return InsertMode == o.InsertMode && OwnCommands == o.OwnCommands &&
           CommandSection == o.CommandSection && ResultText == o.ResultText &&
           Confirmed == o.Confirmed && Metrics.IsEqual(o.Metrics) &&
           SkipNextChoice == o.SkipNextChoice;
}

void InputBoxFields::SaveToStream(CObjectStream& s) const {
    s.WriteAll(InsertMode, OwnCommands, CommandSection, ResultText, Confirmed);
    Metrics.SaveToStream(s);
    s.Write(SkipNextChoice);
}

void InputBoxFields::LoadFromStream(CObjectStream& s) {
    InputBoxFields r; // taken only whole: a short read leaves these fields as they were
    s.ReadAll(r.InsertMode, r.OwnCommands, r.CommandSection, r.ResultText, r.Confirmed);
    r.Metrics.LoadFromStream(s);
    s.Read(r.SkipNextChoice);
    // The read values are taken only when the stream reports status 0.
    if (s.Status() == 0) *this = std::move(r);
}

// ---- text area

QWidget* InputBoxTextArea::MakeWidget(QWidget* parent) {
    // The cast relies on the base editor control building a rg_VelmarChaoJiBianJiKuang1.
    auto* edit = static_cast<rg_VelmarChaoJiBianJiKuang1*>(SuperEditControl::MakeWidget(parent));
    edit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    edit->setLineWidth(1);
    // The drop is the box's own: files become paths, never text put in by the editor.
    edit->setAcceptDrops(false);
    // Drag events then land on the viewport, where FilterWindowEvent takes them.
    edit->viewport()->setAcceptDrops(true);
    // The selection stays visible while another control has the focus.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    edit->setPalette(palette);
    return edit;
}

QWidget* InputBoxTextArea::InputWidget() const {
    // The viewport is where mouse and drop events arrive. Before the editor exists, the control's
    // widget stands in.
    if (auto* edit = Edit()) return edit->viewport();
    return Widget();
}

void InputBoxTextArea::OnWindowCreated() {
    SuperEditControl::OnWindowCreated();
    // Read-only state and background set before the window existed take effect now.
    Apply();
}

void InputBoxTextArea::SetReadOnly(bool on) {
    readOnly_ = on;
    Apply();
}

void InputBoxTextArea::SetBackColour(int colour) {
    back_ = colour;
    Apply();
}

void InputBoxTextArea::Apply() {
    auto* edit = Edit();
    // Without an editor the settings stay in readOnly_ and back_ until OnWindowCreated applies
    // them.
    if (!edit) return;
    edit->setReadOnly(readOnly_);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ColorFromColorRef(uint32_t(back_)));
    edit->setPalette(palette);
}

bool InputBoxTextArea::FilterWindowEvent(QObject* watched, QEvent* event) {
    auto* edit = Edit();
    // Returning true for these events keeps them from the editor, so it never inserts dropped
    // text.
    if (edit && watched == edit->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            // Only offers of files are accepted, and none while read-only.
            if (!readOnly_ && rg_VelmarWenJianTuoFangLei::OffersFiles(e->mimeData()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList paths =
                readOnly_ ? QStringList() : rg_VelmarWenJianTuoFangLei::LocalPaths(e->mimeData());
            if (paths.isEmpty()) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            // The form binds this to OnFilesDropped.
            FilesDroppedOnText.Raise(this, paths);
            return true;
        }
        default:
            break;
        }
    }
    return CWinControl::FilterWindowEvent(watched, event);
}

// ---- the form

rg_VelmarShuRuKuangLei::rg_VelmarShuRuKuangLei() {
    SetAlwaysOnTop(true);
    SetCloseOnEscape(true);
}

rg_VelmarShuRuKuangLei::~rg_VelmarShuRuKuangLei() {
    receiver_.MarkDestroying();
    DestroyWindow();
}

QSize rg_VelmarShuRuKuangLei::DefaultSize() const {
    return QSize(ScaleDesigner(884), ScaleDesigner(610));
}

QSize rg_VelmarShuRuKuangLei::MinimumClientSize() const {
    // Room for the tool bar's three buttons beside "确定" and "取消", and for a few lines.
    return QSize(ScaleDesigner(520), ScaleDesigner(320));
}

void rg_VelmarShuRuKuangLei::SetupButton(rg_VelmarAnNiu1& b, const QString& caption, int icon,
                                         int iconSize, bool bigFont) {
    // Only bigFont buttons get the large font. The small list buttons keep theirs and get icon
    // size 0.
    if (bigFont) b.SetFontText(kButtonFont);
    b.SetText(caption);
    b.f.SvgNormal = LoadSvgResource(icon);
    b.f.IconRenderWidth = iconSize;
    b.f.IconRenderHeight = iconSize;
}

void rg_VelmarShuRuKuangLei::CreateChildren() {
    AttachEventHandlers();
    Widget()->setMinimumSize(MinimumClientSize());
    auto drawn = [](rg_VelmarAnNiu1& b, QWidget* parent, int x, int y, int w, int h, int id) {
        // A window closed a moment ago may still hold the button's old window until its
        // deferred deletion; the button lets go of it now.
        if (b.HasWindow()) b.DestroyWindow();
        // Designer coordinates are scaled to screen pixels before the button is placed.
        const QRect r = ScaleDesignerRect(x, y, w, h);
        b.CreateInContainer(parent, r.x(), r.y(), r.width(), r.height(), id);
        // The normal icon can be applied only once the button's window exists.
        b.SetStateIcon(b.f.SvgNormal, b.f.IconNormal, false);
    };

    // These are starting places only. OnSizeChanged moves every control again to fit the client
    // area.
    Toolbar.CreateInContainer(*this, 10, 339, 595, 51, 101);
    SetupButton(RestoreButton, QStringLiteral("恢复"), 504, 32, true);
    drawn(RestoreButton, Toolbar.Widget(), 0, 0, 96, 45, 102);
    SetupButton(ClearButton, QStringLiteral("清空"), 505, 28, true);
    drawn(ClearButton, Toolbar.Widget(), 101, 0, 96, 45, 103);
    SetupButton(PasteButton, QStringLiteral("粘贴"), 506, 28, true);
    drawn(PasteButton, Toolbar.Widget(), 202, 0, 96, 45, 104);
    SetupButton(ImportContentButton, QStringLiteral("导入内容"), 507, 28, true);
    drawn(ImportContentButton, Toolbar.Widget(), 303, 0, 136, 45, 105);
    SetupButton(ImportPathButton, QStringLiteral("导入路径"), 508, 28, true);
    drawn(ImportPathButton, Toolbar.Widget(), 445, 0, 136, 45, 106);
    SetupButton(OkButton, QStringLiteral("确定"), 509, 28, true);
    drawn(OkButton, Widget(), 611, 339, 96, 45, 107);

    PromptEdit.SetMultiLine(true);
    PromptEdit.SetFontText(kPromptFont);
    PromptEdit.CreateInContainer(*this, 5, 6, 464, 40, 108);
    // If the prompt is not a plain text edit, the cast gives null and the styling is skipped.
    if (auto* prompt = qobject_cast<QPlainTextEdit*>(PromptEdit.Widget())) {
        prompt->setFrameStyle(QFrame::NoFrame);
        prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QPalette palette = prompt->palette();
        palette.setColor(QPalette::Text, ColorFromColorRef(0x008000));
        // The base is set to the button colour so the prompt blends into the form like a label.
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        prompt->setPalette(palette);
    }

    MeasureCanvas.SetFontText(kMeasureFont);
    // The canvas stays hidden. OnLayout uses it only as a source for measuring text.
    MeasureCanvas.SetVisible(false);
    MeasureCanvas.CreateInContainer(*this, 493, 86, 136, 32, 109);

    TextArea.SetFontText(kTextFont);
    TextArea.CreateInContainer(*this, 5, 62, 480, 184, 110);

    // The current caption is kept here because Show sets the real one.
    SetupButton(CloseButton, CloseButton.GetText(), 510, 28, true);
    drawn(CloseButton, Widget(), 714, 339, 96, 45, 111);

    CommandList.CreateInContainer(*this, 542, 51, 114, 26, 112);
    CommandList.SetItemIcon(511, 0);
    CommandList.SetItemIcon(512, 1);

    SetupButton(AddButton, QStringLiteral("添加"), 513, 0, false);
    drawn(AddButton, Widget(), 663, 51, 70, 26, 113);
    SetupButton(DeleteButton, QStringLiteral("删除"), 514, 0, false);
    // Add, Modify and Delete sit in that order from left to right. OnSizeChanged keeps the order.
    drawn(DeleteButton, Widget(), 817, 51, 70, 26, 114);
    SetupButton(ModifyButton, QStringLiteral("修改"), 509, 0, false);
    drawn(ModifyButton, Widget(), 740, 51, 70, 26, 115);
}

void rg_VelmarShuRuKuangLei::AttachEventHandlers() {
    const CEventReceiverRef receiver = ReceiverRef();
    Created.Bind([this](CWinControl*) { return OnLayout(); }, receiver, 0);
    SizeChanged.Bind([this](CWinControl*, int, int) { return OnSizeChanged(); }, receiver, 0);
    CloseQuery.Bind([this](CWinControl*) { return OnCloseQuery(); }, receiver, 0);
    for (rg_VelmarAnNiu1* b :
         {&RestoreButton, &ClearButton, &PasteButton, &ImportContentButton, &ImportPathButton,
          &OkButton, &CloseButton, &AddButton, &DeleteButton, &ModifyButton})
        b->Clicked.Bind([this](rg_VelmarAnNiu1& s) { return OnCommandButtons(s); }, receiver, 0);
    CommandList.Chosen.Bind([this](rg_VelmarZuGeKuang1&) { return OnCommandSelected(); }, receiver,
                            0);
    TextArea.FilesDroppedOnText.Bind(
        [this](CWinControl*, QStringList paths) { return OnFilesDropped(paths); }, receiver, 0);
}

int rg_VelmarShuRuKuangLei::OnLayout() {
    QString font = kMeasureFont;
    const TextMeasureSource source = MeasureCanvas.HasWindow()
                                         ? TextMeasureSource(MeasureCanvas.Widget())
                                         : TextMeasureSource::ForDescription(kMeasureFont);
    const int latin = TextWidthCached(source, QStringLiteral("A"), font);
    const int ideograph = TextWidthCached(source, QStringLiteral("国"), font);
    // The width unit is a third of the two sample widths, rounded up. With A at 9 and 国 at 17 it
    // is ceil(26/3) = 9.
    Metrics.SetWidth(int(std::ceil((latin + ideograph) / 3.0)));
    Metrics.SetHeight(TextHeightCached(source, QStringLiteral("国"), font) + 1);

    const QRect path = ImportPathButton.WindowRect();
    const QRect bar = Toolbar.WindowRect();
    // The tool bar shrinks to end at the right edge of its last button.
    Toolbar.Move(bar.x(), bar.y(), path.x() + path.width(), path.height());
    // What "恢复" brings back and a close compares against: the text as the editor now
    // shows it, with line breaks of its own (a lone LF or CR and U+2028 come out as CR LF).
    if (!TextArea.IsReadOnly()) InitialText = TextArea.Text();
    TextArea.SetFocus();
    return 0;
}

int rg_VelmarShuRuKuangLei::OnSizeChanged() {
    if (!HasWindow()) return 0;
    const int W = ClientWidth();
    const int H = ClientHeight();
    // The prompt's height is what CountWrappedLines gives for its text at width W-12 with the
    // metrics from OnLayout.
    const int promptHeight = CountWrappedLines(PromptEdit.Text(), W - 12, &Metrics);
    PromptEdit.Move(5, 5, W - 10, promptHeight);
    const QRect prompt = PromptEdit.WindowRect();
    int bottom = prompt.y() + prompt.height();
    if (IsShownSetting(CommandList)) {
        const QRect list = CommandList.WindowRect();
        const QRect add = AddButton.WindowRect();
        const QRect modify = ModifyButton.WindowRect();
        const QRect del = DeleteButton.WindowRect();
        const int listTop = bottom + 5;
        // The list gives up three button widths plus a 5-pixel gap, so the three buttons fit in
        // the prompt's width.
        const int listWidth = prompt.width() - 3 * add.width() - 5;
        CommandList.Move(5, listTop, listWidth, list.height());
        const int addLeft = 5 + listWidth + 7;
        AddButton.Move(addLeft, listTop, add.width(), add.height());
        // Neighbouring buttons overlap by one pixel so their borders merge. With listWidth 300,
        // Add starts at 312 and Modify at 381.
        const int modifyLeft = addLeft + add.width() - 1;
        ModifyButton.Move(modifyLeft, listTop, modify.width(), modify.height());
        DeleteButton.Move(modifyLeft + modify.width() - 1, listTop, del.width(), del.height());
        bottom = listTop + list.height();
    }
    const int textTop = bottom + 5;
    const QRect bar = Toolbar.WindowRect();
    // The text area gets what is left after 5-pixel gaps above it, between it and the tool bar,
    // and below the tool bar. For H 600, a bar of 51 and a bottom of 80, that is 454.
    const int textHeight = H - bar.height() - bottom - 15;
    TextArea.Move(5, textTop, prompt.width(), textHeight);
    const int barTop = textTop + textHeight + 5;
    Toolbar.Move(5, barTop, bar.width(), bar.height());

    const QRect close = CloseButton.WindowRect();
    const QRect ok = OkButton.WindowRect();
    const int closeLeft = W - close.width() - 5;
    // Close sits against the right edge, centred on the tool bar row, and OK sits 5 pixels to its
    // left.
    const int closeTop = barTop + bar.height() / 2 - close.height() / 2;
    CloseButton.Move(closeLeft, closeTop, close.width(), close.height());
    OkButton.Move(closeLeft - ok.width() - 5, closeTop, ok.width(), ok.height());
    return 0;
}

int rg_VelmarShuRuKuangLei::Show(const QString& content, const QString& prompt,
                                 const QString& title, QString* result, const QString& commands,
                                 const QString& listLabel, const QString& commandSection) {
    // While the box is showing, a second call does nothing and returns 0.
    if (HasWindow()) return 0;
    // A null result pointer makes an information box: read-only, grey, with no OK button and no
    // tool bar.
    const bool input = result != nullptr;
    PromptEdit.SetText(prompt);
    Confirmed = 0;
    if (content != u"-1") TextArea.SetText(content);
    // The text as the caller gave it ("-1": the content kept from the last showing); an
    // unchanged text goes back exactly so.
    givenText_ = !input ? QString() : content != u"-1" ? content : TextArea.Text();
    InitialText = givenText_;
    QString caption = title;
    if (caption.isEmpty()) caption = input ? QStringLiteral("输入：") : QStringLiteral("信息：");
    SetTitle(caption);
    // The import buttons are hidden at every showing.
    ImportContentButton.Hide();
    ImportPathButton.Hide();
    OkButton.SetVisible(input);
    Toolbar.SetVisible(input);
    TextArea.SetBackColour(input ? 0xFFFFFF : 0xECECEC);
    TextArea.SetReadOnly(!input);
    CloseButton.SetText(input ? QStringLiteral("取消") : QStringLiteral("关闭"));
    FillCommandList(commands, commandSection);
    // The list label is set only when there are commands to show.
    if (!commands.isEmpty() && !listLabel.isEmpty()) CommandList.SetCaption(listLabel);

    // The box lays itself out again when resized: on a small screen it is made smaller.
    SetKeepInsideWorkArea(true);
    // If creation fails, Show returns 0 without waiting.
    if (!Create(nullptr, false)) return 0;
    ShowForm();
    const CAliveWatch alive = alive_.Watch();
    const NestedWaitEnd end = RunNestedWait([this] { return !HasWindow(); }, &alive);
    // Show returns 0 at once, without reading any of its fields.
    if (end == NestedWaitEnd::OwnerGone) return 0;
    // Nobody waits for the box any more: it goes with the program.
    if (end == NestedWaitEnd::Quitting) DestroyWindow();
    // The result is written only on a confirmed close. Cancel leaves the caller's string as it
    // was.
    if (Confirmed == 1 && result) *result = ResultText;
    return Confirmed;
}

void rg_VelmarShuRuKuangLei::FillCommandList(const QString& commands,
                                             const QString& commandSection) {
    // Editability is reset first, so a showing without a section never keeps an earlier one's
    // buttons.
    ownCommandsEditable_ = false;
    CommandList.f.Items.clear();
    if (commands.isEmpty()) {
        CommandList.f.NumberItems = 0;
        CommandList.LayoutList();
        CommandList.Hide();
        for (rg_VelmarAnNiu1* b : {&AddButton, &DeleteButton, &ModifyButton})
            b->Hide();
        return;
    }
    CommandList.f.NumberItems = 1;
    // The caller's commands, one a line (CR LF, or LF alone); taken as they are written.
    const QStringList lines = commands.contains(QStringLiteral("\r\n"))
                                  ? commands.split(QStringLiteral("\r\n"))
                                  : commands.split(QLatin1Char('\n'));
    // Items are added to the front of the list, so looping backwards keeps the lines in their
    // given order.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        CommandList.AddItem(lines[i], 0, QString());
    if (!commandSection.isEmpty()) {
        ownCommandsEditable_ = true;
        CommandSection = commandSection;
        rg_VelmarPeiZhiLei& config = ConfigStore();
        config.CurrentSection = commandSection;
        // Own commands come from the section's key. The separator and tagged rows appear only when
        // some exist.
        OwnCommands = config.GetText(kOwnKey, QString());
        const QStringList own = SplitCommands(OwnCommands);
        if (!own.isEmpty()) {
            CommandList.AddItem(kSeparator, -1, QString());
            for (qsizetype i = own.size() - 1; i >= 0; --i)
                CommandList.AddItem(kOwnTag + own[i], 1, QString());
        }
    }
    // The list starts with no row chosen and an empty edit box, so nothing is loaded into the text
    // on opening.
    CommandList.f.SelectedIndex = -1;
    CommandList.f.LastSelectIndex = -1;
    CommandList.EditBox.SetText(QString());
    CommandList.LayoutList();
    CommandList.Show();
    // Without a section there is nowhere to keep own commands: their buttons stay hidden.
    for (rg_VelmarAnNiu1* b : {&AddButton, &DeleteButton, &ModifyButton})
        b->SetVisible(ownCommandsEditable_);
    InsertMode = 0;
}

int rg_VelmarShuRuKuangLei::SelectedOwnCommand() const {
    const int selected = CommandList.GetSelectedIndex();
    const int separator = CommandList.FindSeparatorIndex();
    // Own commands are placed before the separator, so only an index below it counts. With no
    // separator, nothing does.
    return selected >= 0 && selected < separator ? selected : -1;
}

void rg_VelmarShuRuKuangLei::SaveCustomCommands() {
    if (!ownCommandsEditable_) return;
    QStringList own;
    const int separator = CommandList.FindSeparatorIndex();
    // Only rows above the separator are saved, with the tag stripped. With no separator, an empty
    // text is written.
    for (int i = 0; i < separator; ++i) {
        QString text = CommandList.GetItemText(i);
        own << StripCommandTag(text);
    }
    OwnCommands = own.join(QStringLiteral("\r\n"));
    rg_VelmarPeiZhiLei& config = ConfigStore();
    config.CurrentSection = CommandSection;
    config.SetText(kOwnKey, OwnCommands);
}

rg_VelmarPeiZhiLei& rg_VelmarShuRuKuangLei::ConfigStore() const {
    // The box's own config object is used when set, otherwise the global one.
    return config_ ? *config_ : GlobalConfig;
}

int rg_VelmarShuRuKuangLei::OnCommandSelected() {
    // This flag swallows the one choice that the Add branch raises by selecting the new row.
    if (SkipNextChoice == 1) {
        SkipNextChoice = 0;
        return 0;
    }
    // A separator or a disabled row is never a command.
    const int selected = CommandList.GetSelectedIndex();
    if (selected < 0 || !CommandList.f.Items[selected].IsChoosable()) return 0;
    QString text = CommandList.GetText();
    // A tagged own command is loaded into the text without its 【自定义】 prefix.
    TextArea.SetText(StripCommandTag(text));
    TextArea.SetFocus();
    return 0;
}

void rg_VelmarShuRuKuangLei::DestroyWindowWithoutQuestion() {
    DestroyWindow();
}

void rg_VelmarShuRuKuangLei::OnWindowDestroyed() {
    // The text area's editor goes with the window: its text stays as the content kept for
    // the next showing ("-1" shows it again).
    if (TextArea.HasWindow()) TextArea.SetText(TextArea.Text());
    CFormWindow::OnWindowDestroyed();
}

int rg_VelmarShuRuKuangLei::OnCommandButtons(rg_VelmarAnNiu1& button) {
    if (&button == &OkButton) {
        Confirmed = 1;
        ResultText = TextArea.Text();
        // An unchanged text returns what the caller gave, with the caller's line breaks: "a\nb",
        // shown as "a\r\nb", comes back as "a\nb".
        if (ResultText == InitialText) ResultText = givenText_;
        // Gone from the screen now, deleted once this click's handling is over.
        ReleaseWindowLater();
    } else if (&button == &CloseButton) {
        ReleaseWindowLater();
    } else if (&button == &DeleteButton) {
        const int own = SelectedOwnCommand();
        if (own < 0) {
            ShowNotice(QStringLiteral("请先选择一个你自己的添加的指令才能删除！"));
            return 0;
        }
        CommandList.RemoveItem(own);
        SaveCustomCommands();
        const int separator = CommandList.FindSeparatorIndex();
        // Once the last own command is gone, the separator goes too.
        if (OwnCommands.isEmpty() && separator >= 0) CommandList.RemoveItem(separator);
    } else if (&button == &ModifyButton) {
        const int own = SelectedOwnCommand();
        if (own < 0) {
            ShowNotice(QStringLiteral("请先选择一个你自己的添加的指令才能修改！"));
            return 0;
        }
        const QStringList pieces = SplitCommands(TextArea.Text());
        if (pieces.isEmpty()) {
            ShowNotice(QStringLiteral("指令为空，不能修改！"));
            return 0;
        }
        // Modify keeps only the first line of the text, tagged, and saves right away.
        CommandList.f.Items[own].Text = kOwnTag + pieces.first();
        CommandList.LayoutList();
        SaveCustomCommands();
    } else if (&button == &AddButton) {
        const QStringList pieces = SplitCommands(TextArea.Text());
        if (pieces.isEmpty()) {
            ShowNotice(QStringLiteral("指令为空，不能添加！"));
            return 0;
        }
        // The separator is added first if missing. New pieces then go to the front in their typed
        // order.
        if (CommandList.FindSeparatorIndex() < 0) CommandList.AddItem(kSeparator, -1, QString());
        for (qsizetype i = pieces.size() - 1; i >= 0; --i)
            CommandList.AddItem(kOwnTag + pieces[i], 1, QString());
        SaveCustomCommands();
        // The new first command shows as chosen; the text area keeps what was typed.
        SkipNextChoice = 1;
        CommandList.SelectIndex(0);
        SkipNextChoice = 0;
    } else if (&button == &PasteButton) {
        TextArea.SetText(Platform().ClipboardText());
    } else if (&button == &ClearButton) {
        TextArea.SetText(QString());
    } else if (&button == &RestoreButton) {
        TextArea.SetText(InitialText);
    } else if (&button == &ImportContentButton) {
        const QStringList files =
            ShowOpenFileDialog(QStringLiteral("导入文件内容（按下Ctrl键保留原来内容）："),
                               QtFileDialogFilter(kImportFilter), QString(), true, Widget());
        if (files.isEmpty()) return 0;
        // Without Ctrl the old text is cleared, so the imported files replace it.
        if (!KeyHeld(vk::Control, Qt::ControlModifier)) TextArea.SetText(QString());
        QString collected = TextArea.Text();
        for (const QString& file : files) {
            if (!collected.isEmpty()) collected += QStringLiteral("\r\n");
            QString encoding;
            collected += ReadTextFileAuto(file, encoding);
        }
        TextArea.SetText(collected);
    } else if (&button == &ImportPathButton) {
        const QStringList files = ShowOpenFileDialog(
            QStringLiteral(
                "导入文件路径（按下Ctrl键保留原来内容，按下Alt键提取文件路径中的文件名）："),
            QtFileDialogFilter(kImportFilter), QString(), true, Widget());
        if (files.isEmpty()) return 0;
        const bool keep = KeyHeld(vk::Control, Qt::ControlModifier);
        const bool namesOnly = KeyHeld(vk::Menu, Qt::AltModifier);
        QString separator = QStringLiteral("\r\n");
        const QString joined = JoinTextArray(files, separator, 1, namesOnly ? 1 : 0, 0);
        QString content = keep ? TextArea.Text() : QString();
        // A CR LF joins kept text and the new paths, so the paths start on their own line.
        if (!content.isEmpty()) content += QStringLiteral("\r\n");
        TextArea.SetText(content + joined);
    }
    return 0;
}

int rg_VelmarShuRuKuangLei::OnFilesDropped(const QStringList& paths) {
    // The information box is read-only: a drop there changes nothing.
    if (TextArea.IsReadOnly()) return 0;
    // dropMode starts at 0 for each drop, so the folder question is asked once per drop. Holding
    // Ctrl keeps only the file names.
    int32_t dropMode = 0;
    QString collected;
    ReadDroppedPaths(dropMode, paths, collected, QStringLiteral("*.*"), Widget(),
                     KeyHeld(vk::Control, Qt::ControlModifier));
    // The collected paths replace the whole text.
    TextArea.SetText(collected);
    return 0;
}

int rg_VelmarShuRuKuangLei::OnCloseQuery() {
    // An unedited or read-only box closes without a question. If the user answers Cancel, 1 is
    // returned and the box stays open.
    if (TextArea.IsReadOnly() || TextArea.Text() == InitialText) return 0;
    const int answer = ShowMessageBox(QStringLiteral("内容已经修改，确认要放弃？"), kNoticeCaption,
                                      mb::OkCancel | mb::TaskModal | mb::SystemModal, Widget());
    return answer == mb::IdCancel ? 1 : 0;
}

void rg_VelmarShuRuKuangLei::ShowNotice(const QString& text) {
    ShowMessageBox(text, kNoticeCaption, mb::Ok | mb::IconInformation, Widget());
}

int ShowInputBox(const QString& content, const QString& prompt, const QString& title,
                 QString* result, const QString& commands, const QString& listLabel,
                 const QString& commandSection) {
    return GlobalInputBox.Show(content, prompt, title, result, commands, listLabel, commandSection);
}

QString StripCommandTag(QString& text) {
    const qsizetype open = text.indexOf(QStringLiteral("【"));
    // A tag counts only if 【 is among the first four characters. "【自定义】ls" gives "ls", while
    // "abcde【x】" stays as it is.
    if (open >= 0 && open <= 3) {
        const qsizetype close = text.indexOf(QStringLiteral("】"), open);
        if (close >= 0) text = text.mid(close + 1);
    }
    return text;
}

QString QtFileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in description and pattern pairs, and a trailing odd part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& piece : parts[i + 1].split(QLatin1Char(';'))) {
            const QString pattern = piece.trimmed();
            // "*.*" means every file, also one without a dot in its name.
            if (!pattern.isEmpty()) patterns << (pattern == u"*.*" ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty()) continue;
        // Qt reads the patterns from the last parentheses of an entry: a description that
        // names them already gives up its own.
        QString description = parts[i].trimmed();
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0) description = description.left(open).trimmed();
        }
        // An entry such as "全部文件(*.*)" with "*.*" becomes "全部文件 (*)".
        entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    // Qt separates its filter entries with ";;".
    return entries.join(QStringLiteral(";;"));
}
