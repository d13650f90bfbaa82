/*
 * Builds and drives the product banner strip. CreateChildren makes the links, picture buttons,
 * both timers, the hidden bound label and the separator in designer units, then OnBannerCreated
 * places the separator and the enabled item slots in pixels and arms the news timer. The logo,
 * help, home and contact buttons get SVG drawings rendered at one of five size sets picked by the
 * DPI factor. The logo timer glides the logo one pixel per tick between the hidden label and the
 * item slots, with its direction in the process-wide LogoMovingLeft. The news timer fires once to
 * download a news icon and text, and clicks either open an address or raise an event to the owner.
 */
#include "app/banner.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QTextDocument>
#include <cmath>

#include "app/maker.h"
#include "app/startup.h"
#include "core/charset.h"
#include "core/desktop_calls.h"
#include "core/text_pieces.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/gui/gui_app.h"
#include "net/web_access.h"
#include "widgets/draw_kit.h"
#include "widgets/input_box.h"

// It is never reset per banner, so a new banner starts in whatever direction the last moving logo
// left it.
int32_t LogoMovingLeft = 0;

namespace {
const QString kLinkFont = QStringLiteral("微软雅黑, 12, 0, 0, 0, 0, 0");
const QString kHomeTip = QStringLiteral("进入软件主页可以查看最新版本");
const QString kHelpTip = QStringLiteral("显示有关软件的使用说明");
const QString kContactTip = QStringLiteral("使用QQ联系客服");
const QString kNewsTip = QStringLiteral("最新推荐包括官方新出软件、升级记录等信息。");
// The news files are a small picture and a line or two of text: a larger reply is refused.
constexpr qint64 kMaxNewsIconBytes = 256 * 1024;
constexpr qint64 kMaxNewsTextBytes = 64 * 1024;

// The four picture groups: one drawing each, and its size in each of the five sets.
struct PictureGroup {
    const char* source;
    // Indexed by size set minus one: set 1 (factor up to 1.0) takes sizes[0], set 5 (above 1.75)
    // takes sizes[4].
    QSize sizes[5];
};
// The order must match the blocks of five in PictureResourceIds and the buttons array in
// ChoosePicturesForDpi. For example, id 545 gives index 12, which is group 2 (home) at sizes[2],
// so 104 x 78.
const PictureGroup kGroups[4] = {
    {":/banner/logo.svg",
     {QSize(209, 70), QSize(262, 87), QSize(318, 105), QSize(368, 122), QSize(422, 140)}},
    {":/banner/help.svg",
     {QSize(52, 52), QSize(65, 65), QSize(78, 78), QSize(91, 91), QSize(112, 112)}},
    {":/banner/home.svg",
     {QSize(69, 52), QSize(86, 65), QSize(104, 78), QSize(121, 91), QSize(148, 112)}},
    {":/banner/contact.svg",
     {QSize(43, 51), QSize(54, 64), QSize(64, 77), QSize(75, 89), QSize(96, 112)}},
};

// Cuts toward zero, for example 91 * 1.25 = 113.75 becomes 113.
int Truncated(double v) {
    return int(v);
}

// A window's "shown" setting, also before its parent is on screen.
bool IsShownSetting(const CWinControl& c) {
    // isHidden is used because it reflects only the control's own hide, while isVisible stays
    // false until the parent is shown.
    if (QWidget* w = c.Widget()) return !w->isHidden();
    return c.IsVisible();
}

// Keeps the stored tooltip and the canvas widget's tooltip in step. Without a canvas window, only
// the stored text changes.
void SetPlainTooltip(rg_VelmarAnNiu1& button, const QString& text) {
    button.SetTooltip(text);
    if (button.ViewCanvas.Widget())
        button.ViewCanvas.Widget()->setToolTip(PlainTooltipMarkup(text));
}

void SetPlainTooltip(CWinControl& control, const QString& text) {
    control.SetTooltip(text);
    if (QWidget* w = control.Widget()) w->setToolTip(PlainTooltipMarkup(text));
}
} // namespace

// The pictures are compiled into this static library; its resource initialiser runs only
// when called.
static void InitBannerResources() {
    Q_INIT_RESOURCE(resources);
}

void BannerFields::SaveToStream(CObjectStream& s) const {
    // The write order must match LoadFromStream field for field: the delay, the 20 ids, the three
    // values, then the four flags.
    s.Write(NewsDelaySeconds);
    for (int32_t id : PictureResourceIds)
        s.Write(id);
    s.WriteAll(HomePageUrl, ItemWidth, ItemsRightOffset);
    for (int32_t flag : ItemFlags) // one block of 16 bytes
        s.Write(flag);
}

void BannerFields::LoadFromStream(CObjectStream& s) {
    BannerFields r; // taken only whole: a short read leaves these values as they were
    s.Read(r.NewsDelaySeconds);
    for (int32_t& id : r.PictureResourceIds)
        s.Read(id);
    s.ReadAll(r.HomePageUrl, r.ItemWidth, r.ItemsRightOffset);
    for (int32_t& flag : r.ItemFlags)
        s.Read(flag);
    // Status 0 is the only case that replaces the fields. Any failed read keeps the previous
    // values whole.
    if (s.Status() == 0) *this = std::move(r);
}

QString PlainTooltipMarkup(const QString& text) {
    // Empty stays empty so that no tooltip shows. Any other text is escaped and marked no-wrap, so
    // "<b>" shows literally and long lines are not broken.
    if (text.isEmpty()) return text;
    return Qt::convertFromPlainText(ShowableTooltip(text), Qt::WhiteSpaceNoWrap);
}

rg_VelmarPinPaiHengFuLei1::rg_VelmarPinPaiHengFuLei1() {
    // Registration must come first, since ChoosePicturesForDpi opens the ":/banner" files.
    InitBannerResources();
    ChoosePicturesForDpi();
}

rg_VelmarPinPaiHengFuLei1::~rg_VelmarPinPaiHengFuLei1() {
    // Both marks come before DestroyWindow, so the alive watches in OnBannerCreated and
    // DownloadNews report the banner gone.
    receiver_.MarkDestroying();
    alive_.MarkGone();
    // The children's windows go with the banner's, before the child objects.
    DestroyWindow();
}

QSize rg_VelmarPinPaiHengFuLei1::DefaultSize() const {
    return QSize(ScaleDesigner(1086), ScaleDesigner(91));
}

QWidget* rg_VelmarPinPaiHengFuLei1::MakeWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    // Set on the banner's widget, where the children created inside it sit.
    w->setStyleSheet(drawkit::TooltipStyleSheet());
    return w;
}

int rg_VelmarPinPaiHengFuLei1::PictureSetForFactor(double factor) {
    // The bounds are inclusive: 1.25 gives set 2, 1.3 gives set 3.
    if (factor <= 1.0) return 1;
    if (factor <= 1.25) return 2;
    if (factor <= 1.5) return 3;
    if (factor <= 1.75) return 4;
    return 5;
}

QImage rg_VelmarPinPaiHengFuLei1::PictureForResource(int resourceId) {
    const int index = resourceId - kFirstPictureId;
    // Only 533 to 552 map to a picture; any other id gives a null image, which leaves the button
    // without a picture.
    if (index < 0 || index >= 20) return {};
    const PictureGroup& group = kGroups[index / 5];
    const QSize size = group.sizes[index % 5];
    QFile file(QString::fromLatin1(group.source));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSvgRenderer renderer(file.readAll());
    if (!renderer.isValid()) return {};
    // The drawing keeps its proportions inside the target size, and the transparent fill leaves
    // any margin clear.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void rg_VelmarPinPaiHengFuLei1::ChoosePicturesForDpi() {
    const int set = PictureSetForFactor(DpiScale());
    rg_VelmarAnNiu1* buttons[4] = {&LogoButton, &HelpPictureButton, &HomePictureButton,
                                   &ContactPictureButton};
    for (int group = 0; group < 4; ++group) {
        // The ids come from f, so loaded values can remap a slot. With factor 1.5, set 3 makes the
        // help button use PictureResourceIds[7], which is 540 by default and renders at 78 x 78.
        buttons[group]->f.IconNormal =
            PictureForResource(f.PictureResourceIds[group * 5 + set - 1]);
        buttons[group]->Repaint();
    }
}

void rg_VelmarPinPaiHengFuLei1::SetupPictureButton(rg_VelmarAnNiu1& b, const QString& tooltip) {
    b.f.Padding = 0;
    // White background and border in every state, so the picture sits on the banner's white with
    // no visible button edge.
    for (int32_t* c : {&b.f.BackColourNormal, &b.f.BackColourHover, &b.f.BackColourPressed,
                       &b.f.BorderColourNormal, &b.f.BorderColourHover, &b.f.BorderColourPressed})
        *c = 0xFFFFFF;
    b.f.HoverBrightness = 30;
    b.SetTooltip(tooltip);
}

void rg_VelmarPinPaiHengFuLei1::CreateChildren() {
    // Bound before any child window exists, so the Created and SizeChanged events of the banner's
    // own window reach their handlers.
    AttachEventHandlers();
    auto link = [this](rg_hyperlink_box& l, int x, int y, int w, int h, int id,
                       const QString& caption, const QString& tip, const QString& address,
                       int normal, int visited, int hover) {
        l.SetFontText(kLinkFont);
        l.SetText(caption);
        l.SetTooltip(tip);
        // The help link gets no address, so its click only goes through OnHelpClicked.
        if (!address.isEmpty()) l.SetAddress(address);
        l.SetColours(normal, visited, hover);
        l.SetBackColour(0xFFFFFF);
        l.CreateInContainer(*this, x, y, w, h, id);
    };
    auto picture = [this](rg_VelmarAnNiu1& b, int x, int y, int w, int h, int id) {
        // Designer units are scaled to pixels before the button is made in the banner's widget.
        const QRect r = ScaleDesignerRect(x, y, w, h);
        b.CreateInContainer(Widget(), r.x(), r.y(), r.width(), r.height(), id);
        if (b.ViewCanvas.Widget()) b.ViewCanvas.Widget()->setCursor(Qt::PointingHandCursor);
    };

    link(HomeLink, 212, 66, 96, 22, 101, QStringLiteral("软件主页"), kHomeTip, f.HomePageUrl,
         0xFF8800, 0xFF8800, 0x8050FF);
    link(HelpLink, 9, 66, 96, 22, 102, QStringLiteral("疑点说明"), kHelpTip, QString(), 0x00A800,
         0x00A800, 0xFF2FA7);
    link(ContactLink, 112, 66, 96, 22, 103, MakerSupportCaption(), kContactTip, MakerSupportPage(),
         0xFF8800, 0xFF8800, 0x8050FF);
    // The timer is made without an interval; the interval of 20 is given at the end of this
    // method.
    LogoTimer.CreateInContainer(*this, 538, 32, 26, 26, 104);
    LogoBoundLabel.SetVisible(false);
    // Only the label's x matters: PlaceLogoBound moves it, and OnTimer turns the logo at its left
    // edge.
    LogoBoundLabel.CreateInContainer(*this, 413, 0, 13, 96, 105);
    SetupPictureButton(LogoButton, QStringLiteral("点击进入官网首页"));
    picture(LogoButton, 467, 8, 210, 70, 106);
    // Its picture covers it whole, so a one-pixel move shifts the pixels already on screen
    // and repaints only the strip it uncovers, never the logo itself.
    if (QWidget* logo = LogoButton.Widget()) logo->setAttribute(Qt::WA_OpaquePaintEvent);
    SetupPictureButton(HomePictureButton, kHomeTip);
    picture(HomePictureButton, 212, 1, 96, 64, 107);
    SetupPictureButton(ContactPictureButton, kContactTip);
    picture(ContactPictureButton, 112, 1, 96, 64, 108);
    SetupPictureButton(HelpPictureButton, kHelpTip);
    picture(HelpPictureButton, 9, 1, 96, 64, 109);
    SeparatorLabel.SetBackColour(0xFFFFFF);
    // A designer width that OnBannerResized later stretches to the client width; OnBannerCreated
    // moves its y to 91 times the factor.
    SeparatorLabel.CreateInContainer(*this, 0, 90, 1677, 2, 110);
    if (auto* line = qobject_cast<QFrame*>(SeparatorLabel.Widget())) {
        // A thin sunken edge: a shadow line over a light one.
        line->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        line->setLineWidth(1);
    }
    link(NewsLink, 314, 66, 96, 22, 112, QStringLiteral("最新推荐"), kNewsTip, MakerNewsPage(),
         0xFF8800, 0xFF8800, 0x8050FF);
    SetupPictureButton(NewsPictureButton, kNewsTip);
    QFile newsIcon(QStringLiteral(":/rcdata/532.svg"));
    // This built-in drawing stays unless DownloadNews receives a reply containing "</svg>".
    if (newsIcon.open(QIODevice::ReadOnly)) NewsPictureButton.f.SvgNormal = newsIcon.readAll();
    NewsPictureButton.f.IconRenderWidth = 55;
    NewsPictureButton.f.IconRenderHeight = 55;
    NewsPictureButton.f.IconColour = -1;
    picture(NewsPictureButton, 314, 1, 96, 64, 113);
    NewsPictureButton.SetStateIcon(NewsPictureButton.f.SvgNormal, NewsPictureButton.f.IconNormal,
                                   false);
    // No interval here; OnBannerCreated arms it from NewsDelaySeconds.
    NewsTimer.CreateInContainer(*this, 736, 37, 17, 17, 114);

    // Set before the windows existed: the home link's state and the logo's bound.
    HomeLink.SetVisible(f.HomePageUrl != u"-1");
    HomePictureButton.SetVisible(f.HomePageUrl != u"-1");
    // Now that the pictures have windows, the bound can be measured.
    PlaceLogoBound();
    // One pixel every 20 ms, so the logo moves 50 pixels a second.
    LogoTimer.SetInterval(20);
}

void rg_VelmarPinPaiHengFuLei1::BindLink(rg_hyperlink_box& link) {
    const CEventReceiverRef receiver = ReceiverRef();
    // Every link's left press goes to OnHelpClicked, which acts only for the help link and the
    // item links.
    link.LeftDown.Bind([this](CWinControl* s, int, int, int) { return OnHelpClicked(s); }, receiver,
                       0);
    link.RightDown.Bind([this](CWinControl*, int, int, int) { return RaiseBannerRightClicked(); },
                        receiver, 0);
}

void rg_VelmarPinPaiHengFuLei1::BindPictureButton(rg_VelmarAnNiu1& button) {
    const CEventReceiverRef receiver = ReceiverRef();
    button.RightClicked.Bind([this](rg_VelmarAnNiu1& b) { return OnPictureRightClicked(b); },
                             receiver, 0);
    button.Clicked.Bind([this](rg_VelmarAnNiu1& b) { return OnPictureClicked(b); }, receiver, 0);
}

void rg_VelmarPinPaiHengFuLei1::AttachEventHandlers() {
    const CEventReceiverRef receiver = ReceiverRef();
    Created.Bind([this](CWinControl*) { return OnBannerCreated(); }, receiver, 0);
    SizeChanged.Bind([this](CWinControl*, int, int) { return OnBannerResized(); }, receiver, 0);
    LeftDown.Bind([this](CWinControl*, int, int, int) { return RaiseBannerClicked(); }, receiver,
                  0);
    for (rg_hyperlink_box* l : {&HomeLink, &HelpLink, &ContactLink})
        BindLink(*l);
    // Both timers share OnTimer, which tells them apart by address.
    LogoTimer.Tick.Bind([this](CWinControl* t) { return OnTimer(t); }, receiver, 0);
    for (rg_VelmarAnNiu1* b :
         {&LogoButton, &HomePictureButton, &ContactPictureButton, &HelpPictureButton})
        BindPictureButton(*b);
    BindLink(NewsLink);
    BindPictureButton(NewsPictureButton);
    NewsTimer.Tick.Bind([this](CWinControl* t) { return OnTimer(t); }, receiver, 0);
}

int rg_VelmarPinPaiHengFuLei1::OnBannerCreated() {
    const CAliveWatch alive = alive_.Watch();
    BannerCreated.Raise(*this);
    // The owner's handler may destroy the banner or its window, so both are checked after the
    // raise.
    if (alive.Gone() || !HasWindow()) return 0;
    if (QWidget* parent = Widget()->parentWidget()) SetTitleVersion(parent->window());
    const double factor = DpiScale();
    const QRect line = SeparatorLabel.WindowRect();
    // Only y changes, for example to 136 with factor 1.5.
    SeparatorLabel.Move(line.x(), Truncated(91 * factor), line.width(), line.height());

    const int width = ClientWidth();
    const int w = Truncated(f.ItemWidth * factor);
    const int m = Truncated(10 * factor);
    const QRect help = HelpLink.WindowRect();
    // Slot 0 is rightmost. With width 1600 and factor 1.25, w = 120 and m = 12, so slot 0 starts
    // at 1468 and slot 1 at 1348. ItemsRightOffset ends as width minus the left edge of the last
    // slot made.
    for (int i = 0; i < 4; ++i) {
        if (f.ItemFlags[i] == 0) continue;
        const int left = width - w * (i + 1) - m;
        // Every slot has id 0xFFFF; the handlers identify a slot by its address.
        ItemButtons[i].CreateInContainer(Widget(), left, 1, w, Truncated(64 * factor), 0xFFFF);
        ItemButtons[i].Show();
        BindPictureButton(ItemButtons[i]);
        f.ItemsRightOffset = width - left;
        if (!FirstItemButton) FirstItemButton = &ItemButtons[i];
        LastItemButton = &ItemButtons[i];
        // Placed in pixels on the help link's line, under its button.
        ItemLinks[i].CreateInContainerPixels(
            *this, QRect(left, help.y(), w, Truncated(22 * factor)), 0xFFFF);
        ItemLinks[i].Show();
        BindLink(ItemLinks[i]);
    }
    // A delay below 1 leaves the news timer unarmed, so no download runs. The default of 2 gives
    // 2000 ms.
    if (f.NewsDelaySeconds >= 1) NewsTimer.SetInterval(f.NewsDelaySeconds * 1000);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::OnBannerResized() {
    if (!HasWindow()) return 0;
    const QRect line = SeparatorLabel.WindowRect();
    SeparatorLabel.Move(line.x(), line.y(), ClientWidth(), line.height());
    // The height is held at 91 pixels times the factor plus 2, for example 93 at 1.0. The
    // comparison stops the Resize from repeating once the height matches.
    const int height = Truncated(91 * DpiScale()) + 2;
    if (Widget()->height() != height) Resize(Widget()->width(), height);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::RaiseBannerClicked() {
    BannerClicked.Raise(*this);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::RaiseBannerRightClicked() {
    BannerRightClicked.Raise(*this);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::OnHelpClicked(CWinControl* link) {
    if (link == &HelpLink) {
        // A non-zero answer from the owner suppresses the box.
        if (HelpLinkClicked.Raise(*this) != 0) return 0;
        // Waits here, pumping, until the box is closed; an open box shows nothing new.
        ShowInputBox(ProgramHelpText, QString(), QStringLiteral("疑点说明"));
        return 0;
    }
    for (int i = 0; i < 4; ++i)
        if (link == &ItemLinks[i]) BannerItemClicked.Raise(*this, i);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::OnPictureClicked(rg_VelmarAnNiu1& button) {
    if (&button == &LogoButton) {
        // The logo opens the maker's home page, not f.HomePageUrl.
        Platform().ShellOpen(MakerHomePage());
    } else if (&button == &NewsPictureButton) {
        Platform().ShellOpen(NewsLink.Address());
    } else if (&button == &ContactPictureButton) {
        Platform().ShellOpen(ContactLink.Address());
    } else if (&button == &HomePictureButton) {
        Platform().ShellOpen(HomeLink.Address());
    } else if (&button == &HelpPictureButton) {
        OnHelpClicked(&HelpLink);
    } else {
        for (int i = 0; i < 4; ++i)
            if (&button == &ItemButtons[i]) BannerItemClicked.Raise(*this, i);
    }
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::OnPictureRightClicked(rg_VelmarAnNiu1& button) {
    if (&button == &LogoButton)
        LogoTimer.SetInterval(LogoTimer.Interval() == 0 ? 20 : 0);
    else if (&button == &ContactPictureButton)
        BannerRightClicked.Raise(*this);
    return 0;
}

int rg_VelmarPinPaiHengFuLei1::LogoRightBound() const {
    int right = ClientWidth();
    if (FirstItemButton)
        right = FirstItemButton->WindowRect().x();
    else if (LastItemButton)
        right = LastItemButton->WindowRect().x();
    // The turning point sits 10 designer units left of the first item slot made, or of the client
    // edge when no slot exists. With width 1600 and factor 1.0 that is 1590.
    return right - Truncated(10 * DpiScale());
}

void rg_VelmarPinPaiHengFuLei1::SetHomePage(const QString& address) {
    const bool shown = address != u"-1";
    HomeLink.SetVisible(shown);
    HomePictureButton.SetVisible(shown);
    HomeLink.SetAddress(address);
    f.HomePageUrl = address;
    // Hiding or showing the home picture can change the rightmost picture, so the bound is placed
    // again.
    PlaceLogoBound();
}

void rg_VelmarPinPaiHengFuLei1::PlaceLogoBound() {
    if (!LogoBoundLabel.HasWindow()) return; // placed when the windows are made
    // The rightmost visible picture, so the logo never glides over a picture or its link.
    int right = -1;
    for (const rg_VelmarAnNiu1* b :
         {&HelpPictureButton, &ContactPictureButton, &HomePictureButton, &NewsPictureButton}) {
        // Pictures with no window or set hidden do not push the bound.
        if (!b->HasWindow() || !IsShownSetting(*b)) continue;
        const QRect r = b->WindowRect();
        right = std::max(right, r.x() + r.width());
    }
    // With no visible picture, the label stays where it is.
    if (right < 0) return;
    const QRect bound = LogoBoundLabel.WindowRect();
    LogoBoundLabel.Move(right + 20, bound.y(), bound.width(), bound.height());
}

int rg_VelmarPinPaiHengFuLei1::OnTimer(CWinControl* timer) {
    if (timer == &NewsTimer) {
        DownloadNews();
        return 0;
    }
    if (timer != &LogoTimer) return 0;
    // No pump here: the tick comes from the event loop, which is idle between ticks.
    if (!LogoButton.HasWindow() || !LogoBoundLabel.HasWindow()) return 0;
    const QRect logo = LogoButton.WindowRect();
    // Leftward, the logo turns once its left edge passes the label's x. Rightward, it turns once
    // its right edge passes LogoRightBound.
    if (LogoMovingLeft) {
        const int left = logo.x() - 1;
        LogoButton.Move(left, logo.y(), logo.width(), logo.height());
        if (left < LogoBoundLabel.WindowRect().x()) LogoMovingLeft = 0;
    } else {
        const int left = logo.x() + 1;
        LogoButton.Move(left, logo.y(), logo.width(), logo.height());
        if (left + logo.width() > LogoRightBound()) LogoMovingLeft = 1;
    }
    return 0;
}

void rg_VelmarPinPaiHengFuLei1::DownloadNews() {
    // Stopped first, so the one-shot timer never repeats, including on the early returns below.
    NewsTimer.Stop();
    if (!HasWindow()) return;
    const CAliveWatch alive = alive_.Watch();
    // Checked after each fetch: a banner destroyed or without a window while a fetch pumps must
    // not be touched.
    auto gone = [this, &alive] { return alive.Gone() || !HasWindow(); };

    rg_VelmarWangYeFangWenLei web;
    // A banner whose window goes ends its download at once: nothing is left to show it.
    web.StopRequested = gone;
    const QString noReferer = QStringLiteral("-1");
    // Each fetch gets its own cap; 256 KiB for the icon, 64 KiB for the text.
    web.MaxReplyBytes = kMaxNewsIconBytes;
    const QByteArray icon = web.FetchBytes(MakerNewsIcon(), std::nullopt, 60000, {}, {}, noReferer);
    if (gone()) return;
    // Only a whole SVG document replaces the built-in picture (an error page does not).
    if (ConvertToText(icon, QStringLiteral("GBK")).contains(u"</svg>", Qt::CaseInsensitive)) {
        rg_VelmarAnNiu1& b = NewsPictureButton;
        b.f.SvgNormal = icon;
        b.f.IconHover = QImage(); // derived again from the new picture
        b.SetStateIcon(b.f.SvgNormal, b.f.IconNormal, false);
    }

    web.MaxReplyBytes = kMaxNewsTextBytes;
    const QByteArray textBytes =
        web.FetchBytes(MakerNewsText(), std::nullopt, 60000, {}, {}, noReferer);
    if (gone()) return;
    QString news = ConvertToText(textBytes, QStringLiteral("GBK"));
    // The text must begin with "*" and have more than one character. "**…" replaces the tooltip
    // with what StripTwoCharPrefix leaves. A single "*" appends the rest to the current tooltip,
    // for example "*new" adds "new".
    if (news.size() <= 1 || !news.startsWith(QLatin1Char('*'))) return;
    QString tooltip;
    if (news.at(1) == QLatin1Char('*')) {
        StripTwoCharPrefix(news, QString());
        tooltip = news;
    } else {
        tooltip = NewsPictureButton.GetTooltip() + news.mid(1);
    }
    // The picture and the link show the same tooltip.
    SetPlainTooltip(NewsPictureButton, tooltip);
    SetPlainTooltip(NewsLink, tooltip);
}
