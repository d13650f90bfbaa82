#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "framework/base/alive_guard.h"
#include "framework/base/event.h"
#include "framework/base/stream.h"
#include "framework/gui/controls.h"
#include "widgets/button.h"

// The resource id of the first of the banner's pictures; the others follow it.
constexpr int kFirstPictureId = 533;

// The banner's own values in declaration order (its children, the links, timers, labels
// and buttons, are not fields here).
struct BannerFields {
    int32_t NewsDelaySeconds = 2; // seconds from creation to the news download
    // Pictures of the logo, help, home and contact buttons, five sizes each.
    std::array<int32_t, 20> PictureResourceIds = [] {
        std::array<int32_t, 20> ids{};
        for (int i = 0; i < 20; ++i)
            ids[size_t(i)] = kFirstPictureId + i;
        return ids;
    }();
    QString HomePageUrl;
    int32_t ItemWidth = 96; // designer units
    int32_t ItemsRightOffset = 0;
    std::array<int32_t, 4> ItemFlags{}; // non-zero: that item slot is made

    bool operator==(const BannerFields&) const = default;
    void Reset() { *this = BannerFields(); }
    // A short read leaves the stream's status at -3 and takes nothing.
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// Direction of the gliding logo, shared by every banner of the process: 0 right, 1 left.
extern int32_t LogoMovingLeft;

// product banner: the strip across the top of the main window with the logo, the picture
// buttons and links (usage notes, support, product home page, news) and a line below.
class rg_VelmarPinPaiHengFuLei1 : public rg_ZuJianBuJuQi {
public:
    static constexpr const char* kClassName =
        "rg_Velmar_GongNengChuangKou::rg_VelmarPinPaiHengFuLei1";

    rg_VelmarPinPaiHengFuLei1();
    ~rg_VelmarPinPaiHengFuLei1() override;

    // 1086 x 91 designer units.
    QSize DefaultSize() const override;
    bool IsEqual(const rg_VelmarPinPaiHengFuLei1& other) const { return this == &other; }

    // ---- fields, in declaration order
    rg_hyperlink_box HomeLink;            // 101
    rg_hyperlink_box HelpLink;            // 102
    rg_hyperlink_box ContactLink;         // 103
    rg_timer LogoTimer;                   // 104: the logo's movement
    rg_label LogoBoundLabel;              // 105: hidden; its left edge bounds the logo
    rg_VelmarAnNiu1 LogoButton;           // 106
    rg_VelmarAnNiu1 HomePictureButton;    // 107
    rg_VelmarAnNiu1 ContactPictureButton; // 108
    rg_VelmarAnNiu1 HelpPictureButton;    // 109
    rg_label SeparatorLabel;              // 110: the line along the bottom
    rg_hyperlink_box NewsLink;            // 112
    rg_VelmarAnNiu1 NewsPictureButton;    // 113
    rg_timer NewsTimer;                   // 114: one shot, starts the news download
    BannerFields f;
    // The first and the last item button made (control references into ItemButtons).
    rg_VelmarAnNiu1* FirstItemButton = nullptr;
    rg_VelmarAnNiu1* LastItemButton = nullptr;
    // Optional item slots at the right end, made only for enabled slots.
    rg_VelmarAnNiu1 ItemButtons[4];
    rg_hyperlink_box ItemLinks[4];

    // The values in f; the children and the item references belong to the window.
    void CopyFrom(const rg_VelmarPinPaiHengFuLei1& other) { f = other.f; }
    void Reset() { f.Reset(); }
    void SaveToStream(CObjectStream& s) const { f.SaveToStream(s); }
    void LoadFromStream(CObjectStream& s) { f.LoadFromStream(s); }

    // ---- events raised to the owner
    EventBinding<rg_VelmarPinPaiHengFuLei1&> BannerRightClicked;
    EventBinding<rg_VelmarPinPaiHengFuLei1&, int> BannerItemClicked; // item index 0-3
    // A non-zero answer keeps the help box from showing.
    EventBinding<rg_VelmarPinPaiHengFuLei1&> HelpLinkClicked;
    EventBinding<rg_VelmarPinPaiHengFuLei1&> BannerClicked;
    EventBinding<rg_VelmarPinPaiHengFuLei1&> BannerCreated;

    // The product home page ("-1": none, which hides its link and picture).
    void SetHomePage(const QString& address);
    // Gives the logo, help, home and contact buttons the pictures of the size set that
    // suits the DPI factor.
    void ChoosePicturesForDpi();
    // The size set (1 to 5) for a DPI factor.
    static int PictureSetForFactor(double factor);
    // A picture by resource id (533-552) at its set's size; null for another id.
    static QImage PictureForResource(int resourceId);
    // Where the logo turns back to the left (client x).
    int LogoRightBound() const;

    // ---- handlers (all answer 0)
    int OnBannerCreated();
    int OnBannerResized();
    int RaiseBannerClicked();
    int OnHelpClicked(CWinControl* link);
    int RaiseBannerRightClicked();
    int OnPictureClicked(rg_VelmarAnNiu1& button);
    int OnPictureRightClicked(rg_VelmarAnNiu1& button);
    int OnTimer(CWinControl* timer);

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void CreateChildren() override;

private:
    void AttachEventHandlers();
    void SetupPictureButton(rg_VelmarAnNiu1& button, const QString& tooltip);
    void BindPictureButton(rg_VelmarAnNiu1& button);
    void BindLink(rg_hyperlink_box& link);
    // Puts the logo's left bound 20 pixels right of the rightmost visible picture.
    void PlaceLogoBound();
    void DownloadNews();

    CAliveGuard alive_;
};

// Tooltip markup that shows the text exactly as written, never as rich text.
QString PlainTooltipMarkup(const QString& text);
