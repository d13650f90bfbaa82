#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "framework/base/stream.h"

// position record: a rectangle with its size, and a start and an end position
class rg_VelmarWeiZhiLei {
public:
    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarWeiZhiLei");
    }

    struct Fields {
        int32_t AutoSize = 1; // setting Width/Height also sets Right/Bottom
        int32_t Left = 0;
        int32_t Top = 0;
        int32_t Right = 0;  // inclusive
        int32_t Bottom = 0; // inclusive
        int32_t Width = 0;
        int32_t Height = 0;
        int32_t Extra = 0;
        int32_t Count = 0;
        int32_t Start = 0;
        int32_t End = 0;
        bool operator==(const Fields&) const = default;
    };

    uint32_t Flags = 0; // bit 0: an empty object (an omitted argument)
    int32_t Tag = 0;
    Fields f;

    // Sets the width (and, with AutoSize, the right edge).
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    void CopyFrom(const rg_VelmarWeiZhiLei& other) { *this = other; }
    rg_VelmarWeiZhiLei Clone() const { return *this; }
    void Reset() { *this = rg_VelmarWeiZhiLei(); }
    bool IsEqual(const rg_VelmarWeiZhiLei& other) const {
        return (Flags & 1u) == (other.Flags & 1u) && Tag == other.Tag && f == other.f;
    }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// key/value pair: two texts
class rg_VelmarJianZhiLei {
public:
    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarJianZhiLei");
    }

    uint32_t Flags = 0;
    int32_t Tag = 0;
    QString Key;
    QString Value;

    void CopyFrom(const rg_VelmarJianZhiLei& other) { *this = other; }
    rg_VelmarJianZhiLei Clone() const { return *this; }
    void Reset() { *this = rg_VelmarJianZhiLei(); }
    bool IsEqual(const rg_VelmarJianZhiLei& other) const {
        return (Flags & 1u) == (other.Flags & 1u) && Tag == other.Tag && Key == other.Key &&
               Value == other.Value;
    }
    void SaveToStream(CObjectStream& s) const { s.WriteAll(Key, Value); }
    void LoadFromStream(CObjectStream& s) { s.ReadAll(Key, Value); }
};

// A pair of the two texts, each trimmed of code units up to 32 and U+3000 at both ends.
rg_VelmarJianZhiLei MakeKeyValue(const QString& key, const QString& value);

// character holder: a text as an array of UTF-16 code units with their count
class rg_VelmarWenBenQuChanZiLei {
public:
    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarWenBenQuChanZiLei");
    }

    uint32_t Flags = 0;
    int32_t Tag = 0;
    QByteArray Chars; // UTF-16 code units, no terminator
    int32_t CharCount = 0;

    // Fills the holder with a text's code units.
    void SetText(const QString& text);
    char16_t At(int32_t index) const {
        return reinterpret_cast<const char16_t*>(Chars.constData())[index];
    }

    void CopyFrom(const rg_VelmarWenBenQuChanZiLei& other) { *this = other; }
    rg_VelmarWenBenQuChanZiLei Clone() const { return *this; }
    void Reset() { *this = rg_VelmarWenBenQuChanZiLei(); }
    // The embedded array compares by identity: only an object equals itself.
    bool IsEqual(const rg_VelmarWenBenQuChanZiLei& other) const {
        return (Flags & 1u) == (other.Flags & 1u) && Tag == other.Tag && &Chars == &other.Chars &&
               CharCount == other.CharCount;
    }
    void SaveToStream(CObjectStream& s) const { s.WriteAll(Chars, CharCount); }
    void LoadFromStream(CObjectStream& s) { s.ReadAll(Chars, CharCount); }
};
