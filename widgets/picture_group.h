#pragma once
// The combo box's two data classes: the indexed icon list and one row of its list.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"

// rg_VelmarTuPianZu: picture group (the icons of a combo's rows, one column wide for all).
class rg_VelmarTuPianZu {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarTuPianZu";

    int32_t MaxWidth = 0;
    int32_t MaxHeight = 0;
    QList<QImage> Images; // a null image where an index was never rendered (shared on copy)
    QList<int> DrawModes; // 0 or -1 plain copy, else the raster operation -code
    int32_t FixedWidth = 0;
    int32_t FixedHeight = 0;
    QList<QByteArray> Sources; // SVG source of each index

    // Renders (or, with -1 in width or height, only stores) the icon of an index and
    // returns the index; -1 when width and height are both 0. svgBytes may be filled from
    // the program's resource of that id. Sizes are 96-dpi units unless noDpiScale.
    int SetImage(int index, int resourceId, QByteArray& svgBytes, int width, int height,
                 bool noDpiScale, bool keepMaxSize);
    // Re-renders every index from its stored source, then recomputes the maximum size.
    void RenderAll(int width, int height, bool noDpiScale);
    void UpdateMaxSize();
    // 0 for an index outside the list.
    int GetImageWidth(int index) const;
    int GetImageHeight(int index) const;
    int ImageCount() const { return int(Images.size()); }

    // The arrays are embedded objects: a group equals only itself.
    bool IsEqual(const rg_VelmarTuPianZu& other) const { return this == &other; }
    void CopyFrom(const rg_VelmarTuPianZu& other) { *this = other; }
    void Reset() { *this = rg_VelmarTuPianZu(); }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// rg_VelmarXiangMu: one row of a combo box's list.
class rg_VelmarXiangMu {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarXiangMu";

    QString Text;          // "[-]" makes a separator row
    int32_t Value = 0;     // number, data-text index, or colour in colour mode
    int32_t IconIndex = 0; // -1 none
    int32_t Extra = 0;
    int32_t Style = 0; // 0 normal; 1 grey; above 1 a heading colour; non-zero: not choosable

    bool IsSeparator() const { return Text == QLatin1String("[-]"); }
    bool IsChoosable() const { return !IsSeparator() && Style == 0; }

    bool operator==(const rg_VelmarXiangMu&) const = default;
    bool IsEqual(const rg_VelmarXiangMu& other) const { return *this == other; }
    void Reset() { *this = rg_VelmarXiangMu(); }
    void SaveToStream(CObjectStream& s) const { s.WriteAll(Text, Value, IconIndex, Extra, Style); }
    void LoadFromStream(CObjectStream& s) { s.ReadAll(Text, Value, IconIndex, Extra, Style); }
};
