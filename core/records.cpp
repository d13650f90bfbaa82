/*
 * Implements the position record's size setters and streaming, a key/value factory that trims both
 * texts, and the fill of the character holder from a text.
 */
#include "core/records.h"

#include "framework/base/text.h"

void rg_VelmarWeiZhiLei::SetWidth(int32_t width) {
    f.Width = width;
    // Right is inclusive: Left 10 and width 5 give Right 14.
    if (f.AutoSize) f.Right = f.Left + width - 1;
}

void rg_VelmarWeiZhiLei::SetHeight(int32_t height) {
    f.Height = height;
    if (f.AutoSize) f.Bottom = f.Top + height - 1;
}

void rg_VelmarWeiZhiLei::SaveToStream(CObjectStream& s) const {
    // The field order must match LoadFromStream.
    s.WriteAll(f.AutoSize, f.Left, f.Top, f.Right, f.Bottom, f.Width, f.Height, f.Extra, f.Count,
               f.Start, f.End);
}

void rg_VelmarWeiZhiLei::LoadFromStream(CObjectStream& s) {
    s.ReadAll(f.AutoSize, f.Left, f.Top, f.Right, f.Bottom, f.Width, f.Height, f.Extra, f.Count,
              f.Start, f.End);
}

rg_VelmarJianZhiLei MakeKeyValue(const QString& key, const QString& value) {
    rg_VelmarJianZhiLei pair;
    pair.Key = FrameworkTrim(key);
    pair.Value = FrameworkTrim(value);
    return pair;
}

void rg_VelmarWenBenQuChanZiLei::SetText(const QString& text) {
    // Holds the raw UTF-16 code units in host byte order, two bytes per unit; At indexes them by
    // unit.
    Chars = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    CharCount = int32_t(text.size());
}
