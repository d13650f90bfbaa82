#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/stream.h"

// fast text index: for every UTF-16 code unit of a text, the ascending list of positions
// where it occurs, so a key is found with a few binary searches per key character.
class rg_VelmarKuaiSuXinZhaoWenBenLei {
public:
    static QString ClassName() {
        return QStringLiteral("rg_Velmar_MingLingJi::rg_VelmarKuaiSuXinZhaoWenBenLei");
    }
    static constexpr int32_t kSlotCount = 65536;

    uint32_t Flags = 0;
    int32_t Tag = 0;
    int32_t TextIndexLength = 0;
    int32_t TextIndexFlagIgnoreCase = 0; // every Build sets it: A-Z fold onto a-z

    rg_VelmarKuaiSuXinZhaoWenBenLei();
    rg_VelmarKuaiSuXinZhaoWenBenLei(const rg_VelmarKuaiSuXinZhaoWenBenLei& other);
    rg_VelmarKuaiSuXinZhaoWenBenLei& operator=(const rg_VelmarKuaiSuXinZhaoWenBenLei& other);
    rg_VelmarKuaiSuXinZhaoWenBenLei(rg_VelmarKuaiSuXinZhaoWenBenLei&&) noexcept = default;
    rg_VelmarKuaiSuXinZhaoWenBenLei&
    operator=(rg_VelmarKuaiSuXinZhaoWenBenLei&&) noexcept = default;

    // Indexes a text; any previous contents are discarded.
    void Build(QStringView text);
    // The first position at or after start where the key occurs, or -1.
    int32_t Find(QStringView key, int32_t start) const;

    // The slot of a code unit: 0 when absent, else the index of its position list.
    int32_t Slot(char16_t unit) const { return slots_[unit]; }
    // The number of position lists, the empty placeholder at index 0 included (0 before the
    // first Build).
    int32_t ListCount() const { return int32_t(listUnit_.size()); }
    QList<int> List(int32_t index) const;

    void CopyFrom(const rg_VelmarKuaiSuXinZhaoWenBenLei& other) { *this = other; }
    rg_VelmarKuaiSuXinZhaoWenBenLei Clone() const { return *this; }
    void Reset();
    // The list array compares by identity, so only an index compared with itself is equal.
    bool IsEqual(const rg_VelmarKuaiSuXinZhaoWenBenLei& other) const;
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);

private:
    void ClearLists();

    std::unique_ptr<int32_t[]> slots_; // 65,536 entries on the heap, never on a stack
    std::vector<int32_t> positions_;   // every list back to back
    std::vector<int32_t> listStart_;   // list i is positions_[listStart_[i], listStart_[i+1])
    std::vector<char16_t> listUnit_;   // the code unit of each list (0 for the placeholder)
    std::vector<int32_t> scratch_;
};

// Replaces, in one pass, every occurrence of each key (ASCII case ignored) by its value;
// values are never searched again. Keys and values come from the arrays when given, else
// from the texts split at the separator (values padded or cut to the number of keys). The
// result goes to output (appended) when given, else into text. A title replaces "[标题]"
// inside the values; keys listed in the "|"-separated exclusion list are left alone.
// Pending UI events are processed before each key. The unnamed integers have no effect.
void FillTemplate(QString& text, const QString& keysText, const QString& valuesText, int32_t,
                  int32_t, const QString& separator, int32_t, QString* output = nullptr,
                  const QStringList* keys = nullptr, const QStringList* values = nullptr,
                  const QString* title = nullptr, int32_t = 0,
                  const QString& exclusionList = QString());

// The rebuild half of FillTemplate: sorts the hits, drops overlapping ones and builds the
// result. clearHits empties the three hit lists afterwards.
void FillTemplateFromHits(QString& text, QString* output, int32_t, const QStringList& values,
                          QList<int>& hitPositions, QList<int>& hitLengths,
                          QList<int>& hitKeyIndexes, const QString* title = nullptr,
                          int32_t clearHits = 0);

// Whether the text contains (mode 0; any mode but 2) or equals (mode 2) one of the
// alternatives, ASCII case ignored. Alternatives are split at any separator character;
// a non-empty "|"-separated suffix list replaces them by every alternative + suffix.
bool MatchAnyAlternative(const QString& text, const QString& alternatives, int32_t, int32_t mode,
                         const QString& suffixes, const QString& separatorChars, int32_t = 0,
                         int32_t = 0);
