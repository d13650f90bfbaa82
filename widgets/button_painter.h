#pragma once
// The owner-drawn button's state and its paint routine: everything the button draws comes
// from ButtonFields, laid out first (ButtonLayout) and then drawn, so both are testable
// without a window.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"

// Fields of the button in their declaration order (the order of copies, equality and
// streams). The child controls are not fields here: the caption, which the drawing
// canvas carries as its text, stands at the canvas's place.
struct ButtonFields {
    int32_t Reserved1 = 0;
    int32_t NoTabStop = 0;
    QString Caption;   // text of the drawing canvas
    int32_t State = 0; // 0 normal, 1 hover, 2 pressed, 3 disabled
    QString TooltipText;
    int32_t CentreContent = 1;
    QString FontText;
    int32_t MultiLine = 0;
    int32_t RoundMark = 0;
    int32_t ToggleMode = 0;
    int32_t MarkKind = 0; // toggle mode: 0 state icon, 1 box of client height, 2 of text height
    int32_t Checked = 0;
    int32_t Reserved2 = 0;
    int32_t HoverEffect = 0;
    int32_t HoverBrightness = 0;
    int32_t PaintEnabled = 1;
    int32_t GpReady = 0;
    int32_t IconDrawWidth = 0;
    int32_t IconDrawHeight = 0;
    int32_t Shown = 0;
    int32_t DownSeen = 0;
    int32_t HasFocus = 0;
    uint64_t LastDownTick = 0;
    int32_t HoverMouseX = 0;
    int32_t HoverMouseY = 0;
    int32_t HoverScreenX = 0;
    int32_t HoverScreenY = 0;
    int32_t PictureFill = 0;
    int32_t IconGap = 5;
    int32_t Padding = 5;
    int32_t CentreLines = 1;
    int32_t IconTransparentColour = 0;
    int32_t ParentColour = -1;
    int32_t IconRenderHeight = 0;
    int32_t IconRenderWidth = 0;
    int32_t IconColour = 0;
    int32_t TextHeight = 0;
    QByteArray SvgNormal, SvgHover, SvgPressed, SvgDisabled;
    QImage IconNormal, IconHover, IconPressed, IconDisabled; // shared on copy
    int32_t TextColourNormal = 0, TextColourHover = 0x0000FF, TextColourPressed = -2,
            TextColourDisabled = 0xC0C0C0;
    int32_t BackColourNormal = 0xECECEC, BackColourHover = 0xFBF1E5, BackColourPressed = 0xFBF1E5,
            BackColourDisabled = -2;
    int32_t BorderColourNormal = 0xC0C0C0, BorderColourHover = 0xDB8417, BorderColourPressed = -2,
            BorderColourDisabled = -2;

    bool operator==(const ButtonFields&) const = default;
    void Reset() { *this = ButtonFields(); }
    void SaveToStream(CObjectStream& s) const;
    // A short read leaves the stream's status at -3.
    void LoadFromStream(CObjectStream& s);
};

enum ButtonState { kStateNormal = 0, kStateHover = 1, kStatePressed = 2, kStateDisabled = 3 };

// Resolves one state's colour over the four entries of a kind (normal, hover, pressed,
// disabled): unset takes the normal entry, both unset give defaultColour (wasDefault set);
// the parent colour becomes parentColour and -1 the system button face. COLORREF result.
int32_t ResolveStateColour(const int32_t (&colours)[4], int state, int32_t defaultColour,
                           int32_t parentColour, bool* wasDefault = nullptr);

// Where one paint of the button puts everything, worked out from its fields and the client
// size before anything is drawn; drawing reads only this.
struct ButtonLayout {
    struct CaptionLine {
        QString text;
        QPoint topLeft;
    };

    QSize client;
    int paintState = kStateNormal; // the state it looks in: a checked toggle looks pressed
    int32_t backColour = 0;        // COLORREFs, resolved for paintState
    int32_t captionColour = 0;
    int32_t borderColour = 0;
    // Stretched over the whole client: no border, mark or caption.
    bool pictureFill = false;
    // The state image and its place, or a null image for none. A transparent colour of 0
    // means a plain copy.
    QImage icon;
    QRect iconRect;
    int32_t iconTransparentColour = 0;
    // The hover image, when this paint had to derive it from the normal one; the button
    // keeps it.
    QImage derivedHoverIcon;
    // The toggle's check-mark box at markBox (its side may be negative on a button lower
    // than the icon gap), drawn when hasMark.
    bool hasMark = false;
    QRect markBox;
    bool markRound = false;
    bool markChecked = false;
    bool markHovered = false;
    // Width and height of the caption block; the caption is drawn only when it has a width.
    int captionWidth = 0;
    int captionHeight = 0;
    QString captionFont;
    QList<CaptionLine> captionLines;
};

// Lays out a paint of the button at the client size. Reads only the fields.
ButtonLayout LayoutButton(const ButtonFields& f, const QSize& client);
// Draws a layout over the whole canvas image (its client size).
void DrawButton(const ButtonLayout& layout, QImage& canvas);
// Paints the button over the whole canvas image (its client size): lays it out, keeps what
// the layout derived (the hover icon in f.IconHover; f.GpReady set at the first round box),
// then draws.
void PaintButton(ButtonFields& f, QImage& canvas);

// Makes the hover icon from the normal one: brightened when brightness is not 0, else
// turned (1: 90, 2: 180, 3: 270 degrees) or filtered (4: 3x3 median, 5: 3x3 mean); an
// empty image for any other effect.
QImage DeriveHoverIcon(const QImage& normal, int brightness, int effect);
