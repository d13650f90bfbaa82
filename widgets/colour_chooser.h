#pragma once
// The colour chooser: a borderless pop-up beside a control that shows the colour in every
// notation (RGB, HSL on 0-240, decimal 0xRRGGBB, "#RRGGBB") and a 30 x 30 palette, and
// returns the colour picked.
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"
#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "framework/gui/painter.h"
#include "widgets/scroll_bar.h"

// The colour chooser's own fields in declaration order: what copies, comparisons and
// streams carry. The child controls (declared between ResultColour and HoverRow) belong to
// the form's window and keep their own state.
struct ColourChooserFields {
    int32_t ResultColour = -1;
    int32_t HoverRow = -1;
    int32_t HoverColumn = -1;
    int32_t ShownHoverRow = -1;
    int32_t ShownHoverColumn = -1;
    QList<int> CurrentHsl;
    QList<int> HoveredHsl;
    int32_t Gap = 0;
    int32_t Updating = 0;
    int32_t Pinned = 0;
    int32_t Saturation = 240;

    bool operator==(const ColourChooserFields&) const = default;
    ColourChooserFields Clone() const { return *this; }
    void CopyFrom(const ColourChooserFields& o) { *this = o; }
    void Reset() { *this = ColourChooserFields(); }
    void SaveToStream(CObjectStream& s) const;
    // A short read leaves the stream's status at -3 and takes nothing.
    void LoadFromStream(CObjectStream& s);
};

// The palette's 30 x 30 cells for one canvas client size and gap, worked out once so that
// drawing and the hover hit test read the same numbers.
struct ColourPaletteGrid {
    static constexpr int kCells = 30;
    struct Index {
        int row = -1;
        int column = -1;
        bool operator==(const Index&) const = default;
    };
    QSize client;
    int gap = 0;
    double cellWidth = 0; // fractional: the hit test compares against it
    double cellHeight = 0;
    int left[kCells] = {}; // of each column
    int top[kCells] = {};  // of each row

    static ColourPaletteGrid For(const QSize& client, int gap);
    bool Fits(const QSize& size, int g) const { return client == size && gap == g; }
    // A cell's rectangle (right and bottom exclusive).
    QRect Cell(int row, int column) const;
    // The cell with left < x <= left + cellWidth and top <= y <= top + cellHeight, the first
    // in row order; {-1, -1} between cells.
    Index CellAt(int x, int y) const;
};

// rg_VelmarYanSeXuanZeChuangKouLei: colour chooser form
class rg_VelmarYanSeXuanZeChuangKouLei : public CFormWindow, public ColourChooserFields {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarYanSeXuanZeChuangKouLei";
    // SetColour's colour argument that means "from the HSL values". Every other colour
    // reaching SetColour is kept to 24 bits, so no edit or clipboard text can name it.
    static constexpr uint32_t kFromHsl = 0x80000000u;

    rg_VelmarYanSeXuanZeChuangKouLei();
    ~rg_VelmarYanSeXuanZeChuangKouLei() override;

    // The form embeds its controls: it equals only itself.
    bool IsEqual(const rg_VelmarYanSeXuanZeChuangKouLei& other) const { return this == &other; }

    // ---- child controls, in declaration order (the fields are ColourChooserFields)
    rg_edit_box RedEdit;                 // 101
    rg_painter PaletteCanvas;            // 102, hidden: the palette is drawn here
    rg_edit_box HexEdit;                 // 103
    rg_edit_box DecimalEdit;             // 104
    rg_label DecimalLabel;               // 105
    rg_label RgbLabel;                   // 106
    rg_edit_box BlueEdit;                // 107
    rg_edit_box GreenEdit;               // 108
    rg_painter PaletteView;              // 109, shows the palette and takes the mouse
    rg_edit_box HueEdit;                 // 110
    rg_edit_box LightnessEdit;           // 111
    rg_edit_box SaturationEdit;          // 112
    rg_label Swatch;                     // 113, the current colour and the status line
    rg_label EslLabel;                   // 114
    rg_label HexLabel;                   // 115
    rg_VelmarGunDongTiao1 SaturationBar; // 116
    rg_timer TipTimer;                   // 117
    rg_painter SpareCanvas;              // 118, never shown

    // Shows the chooser beside the anchor (kept on the anchor's screen) with the starting
    // colour and returns, once it has closed, the chosen colour or -1.
    int PopUpAt(QWidget* anchor, int colour);
    // Where the chooser of size goes beside an anchor rectangle within a screen rectangle.
    static QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen);

    // Rewrites every notation but the one the change came from (0 none, 1 RGB, 2 decimal,
    // 3 hex, 4 HSL).
    void SetColour(QList<int>& hsl, uint32_t colour, int source);
    void UpdateFromEdit(rg_edit_box* source);
    void CompleteFromDecimal();
    void CompleteFromPalette();
    void DrawPalette(int a, int b);
    void OnPaletteRightUp(int x, int y);
    void OnSaturationChanged(int position);
    void UpdateStatusLine();
    void PasteColourText(rg_label* source);
    void CopyColourText(rg_label* source);
    void CopyNumberText(rg_edit_box* source);
    void ShowTip(const QString& text);
    void OnTipTimer();
    void LayoutOnResize();

    // The colour the decimal edit names (RGB order read as a COLORREF), 24 bits.
    uint32_t DecimalEditColour() const;
    // Palette geometry of the current canvas size: a cell's rectangle (right and bottom
    // exclusive) and its HSL values.
    QRect CellRect(int row, int column) const;
    static QList<int> CellHsl(int row, int column, int saturation);
    // Whether the palette of that window size is cached for the rest of the run.
    static bool PaletteCached(int width, int height);

protected:
    QSize DefaultSize() const override;
    void CreateChildren() override;
    void OnWindowCreated() override;

private:
    // The grid of the canvas's current client size and gap.
    const ColourPaletteGrid& Grid() const;
    // The rectangle a cell is drawn in: the hovered cell enlarged by half the gap.
    QRect DrawnCellRect(const ColourPaletteGrid& grid, int row, int column, bool enlarged) const;
    void DrawCell(class QPainter& p, const ColourPaletteGrid& grid, int row, int column,
                  bool enlarged) const;
    // The hovered cell's values become the hovered (and, unless pinned, the current)
    // colour; taken before the cell is drawn, not while drawing it.
    void TakeHoveredCell(const ColourPaletteGrid& grid);
    void CoverCell(class QPainter& p, const ColourPaletteGrid& grid, int row, int column);
    int PaletteKey() const;
    void CloseChooser();
    void ShowPalette();
    QString tipKeptText_;
    QSize windowSize_;
    bool wasActive_ = false;
    mutable ColourPaletteGrid grid_;
};

// Swaps the low and third byte: a COLORREF to the 0xRRGGBB order and back.
inline uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}
