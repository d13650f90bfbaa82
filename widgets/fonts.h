#pragma once
// Font description texts ("face, size, bold, italic, underline, strike-out, angle") and
// the font class that splits them into fields and joins them back.
#include <QString>
#include <cstdint>

class CObjectStream;

// The description every drawn control falls back to.
inline const QString& DefaultFontText() {
    static const QString text = QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0");
    return text;
}

// rg_VelmarZiTiLei1: font class (a font description as separate fields).
class rg_VelmarZiTiLei1 {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarZiTiLei1";

    QString FaceName = QStringLiteral("微软雅黑");
    int32_t PointSize = 11;
    int32_t Bold = 0;
    int32_t Italic = 0;
    int32_t Underline = 0;
    int32_t StrikeOut = 0;
    int32_t Angle = 0;     // tenths of a degree
    int32_t FontExtra = 0; // carried along; neither parse nor format touches it

    // Sets the fields from a description of up to seven comma-separated parts (missing
    // parts read as empty: face empty, numbers and flags 0).
    void ParseText(const QString& description);
    // The seven parts joined by ", ".
    QString FormatText() const;

    void Reset() { *this = rg_VelmarZiTiLei1(); }
    bool IsEqual(const rg_VelmarZiTiLei1& other) const { return *this == other; }
    bool operator==(const rg_VelmarZiTiLei1& other) const = default;
    void SaveToStream(CObjectStream& stream) const;
    void LoadFromStream(CObjectStream& stream);
};
