#pragma once
#include <QString>
#include <cstdint>
#include <map>
#include <type_traits>

#include "framework/base/stream.h"

namespace rg_VelmarMingLingJi_ChangYongJiChengLei {

// An ordered key-to-value map as an object of the program's object protocol, so that it
// can be a member of another object and be copied with it. Keys ascend in signed order.
template <class Key, class Value, class NameTag> class TypedOrderedMap {
public:
    using MapType = std::map<Key, Value>;
    static constexpr const char* ClassName = NameTag::Name;

    uint32_t Flags = 0;
    int32_t Tag = 0;
    MapType MapEntries;

    // Get or insert: an absent key gets an entry with the default value first.
    Value& operator[](const Key& key) { return MapEntries[key]; }
    typename MapType::iterator Find(const Key& key) { return MapEntries.find(key); }
    typename MapType::const_iterator Find(const Key& key) const { return MapEntries.find(key); }
    typename MapType::iterator Remove(typename MapType::iterator at) {
        return MapEntries.erase(at);
    }
    void Clear() { MapEntries.clear(); }
    qsizetype Count() const { return qsizetype(MapEntries.size()); }
    auto begin() { return MapEntries.begin(); }
    auto end() { return MapEntries.end(); }
    auto begin() const { return MapEntries.begin(); }
    auto end() const { return MapEntries.end(); }

    // Object protocol.
    bool CopyFrom(const TypedOrderedMap& other) {
        if (this != &other) {
            Flags = other.Flags;
            Tag = other.Tag;
            MapEntries = other.MapEntries;
        }
        return true;
    }
    // A map of another class is never copied in.
    template <class Other> bool CopyFrom(const Other&) { return false; }
    TypedOrderedMap Clone() const { return *this; }
    void Reset() { *this = TypedOrderedMap(); }
    // Only the class, bit 0 of the flags and the tag take part; the entries do not.
    bool IsEqual(const TypedOrderedMap& other) const {
        return (Flags & 1u) == (other.Flags & 1u) && Tag == other.Tag;
    }
    template <class Other> bool IsEqual(const Other&) const { return false; }
    // A map neither writes nor reads any bytes.
    void SaveToStream(CObjectStream&) const {}
    void LoadFromStream(CObjectStream&) {}

    void GetDebugText(QString& text, int option = 0) const {
        text = QStringLiteral("哈希表成员数: ") + QString::number(MapEntries.size()) +
               QStringLiteral("\r\n");
        for (const auto& [key, value] : MapEntries) {
            text += QStringLiteral("关键字: ") + FormatValue(key) + QStringLiteral("; 对应值: ") +
                    FormatValue(value) + QStringLiteral("\r\n");
        }
    }

private:
    template <class T> static QString FormatValue(const T& v) {
        if constexpr (std::is_same_v<T, QString>)
            return v;
        else
            return QString::number(v);
    }
};

struct IntPtrToIntPtrName {
    static constexpr const char Name[] =
        "rg_VelmarMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoBianZhengShuHaXiBiao";
};
struct IntPtrToTextName {
    static constexpr const char Name[] =
        "rg_VelmarMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoWenBenXingHaXiBiao";
};
struct Int64ToIntName {
    static constexpr const char Name[] =
        "rg_VelmarMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao";
};

// pointer-size integer to pointer-size integer
using rg_BianZhengShuDaoBianZhengShuHaXiBiao =
    TypedOrderedMap<intptr_t, intptr_t, IntPtrToIntPtrName>;
// pointer-size integer to text
using rg_BianZhengShuDaoWenBenXingHaXiBiao = TypedOrderedMap<intptr_t, QString, IntPtrToTextName>;
// 64-bit integer to 32-bit integer
using rg_ChangZhengShuDaoZhengShuHaXiBiao = TypedOrderedMap<int64_t, int32_t, Int64ToIntName>;

} // namespace rg_VelmarMingLingJi_ChangYongJiChengLei

using rg_VelmarMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoBianZhengShuHaXiBiao;
using rg_VelmarMingLingJi_ChangYongJiChengLei::rg_BianZhengShuDaoWenBenXingHaXiBiao;
using rg_VelmarMingLingJi_ChangYongJiChengLei::rg_ChangZhengShuDaoZhengShuHaXiBiao;
