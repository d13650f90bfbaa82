#include "core/template_fill.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

#include "core/charset.h"
#include "core/range_sort.h"
#include "core/text_pieces.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"

namespace {

inline char16_t Fold(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// One fill's working set: the index and the hit lists. Fills reuse them (the index's table
// is 256 KB); a fill that starts while another runs on the same thread (a handler run by
// the pump) takes a set of its own.
struct FillWork {
    rg_VelmarKuaiSuXinZhaoWenBenLei index;
    QList<int> positions, lengths, keyIndexes;
    std::vector<QStringView> keys;
};

class FillWorkLease {
public:
    FillWorkLease() {
        auto& pool = Pool();
        if (pool.empty()) {
            work_ = std::make_unique<FillWork>();
            work_->positions.reserve(500);
            work_->lengths.reserve(500);
            work_->keyIndexes.reserve(500);
        } else {
            work_ = std::move(pool.back());
            pool.pop_back();
        }
    }
    ~FillWorkLease() {
        auto& pool = Pool();
        work_->positions.clear();
        work_->lengths.clear();
        work_->keyIndexes.clear();
        work_->keys.clear();
        if (pool.size() < 4) pool.push_back(std::move(work_));
    }
    FillWorkLease(const FillWorkLease&) = delete;
    FillWorkLease& operator=(const FillWorkLease&) = delete;
    FillWork* operator->() { return work_.get(); }

private:
    static std::vector<std::unique_ptr<FillWork>>& Pool() {
        thread_local std::vector<std::unique_ptr<FillWork>> pool;
        return pool;
    }
    std::unique_ptr<FillWork> work_;
};

// Up to this length a template is searched directly: building the index (two passes and
// its lists) costs more than scanning a line template a few times.
constexpr qsizetype kDirectSearchLimit = 256;

// What the index's Find gives on the original text, searched in the text and the key with
// A-Z already folded onto a-z: the leftmost position at or after from, or -1.
int32_t FindFolded(const char16_t* text, qsizetype n, const char16_t* key, qsizetype m,
                   qsizetype from) {
    if (m == 0 || m > n) return -1;
    const char16_t first = key[0];
    const char16_t* const end = text + (n - m) + 1; // past the last start where the key fits
    for (const char16_t* q = text + qMax<qsizetype>(from, 0); q < end; ++q) {
        if (*q != first) continue;
        qsizetype i = 1;
        while (i < m && q[i] == key[i])
            ++i;
        if (i == m) return int32_t(q - text);
    }
    return -1;
}

const QString& TitleMark() {
    static const QString mark = QStringLiteral("[标题]");
    return mark;
}

// Builds the result from the hits, which must be sorted and free of overlaps.
void RebuildFromHits(QStringView tmpl, const QStringList& values, const QList<int>& positions,
                     const QList<int>& lengths, const QList<int>& keyIndexes, const QString* title,
                     QString& result) {
    auto valueOf = [&](qsizetype h) -> QString {
        const int k = h < keyIndexes.size() ? keyIndexes[h] : -1;
        if (k < 0 || k >= values.size()) return QString();
        const QString& v = values[k];
        if (title && v.contains(TitleMark())) return ReplaceText(v, TitleMark(), *title, 0, -1);
        return v;
    };
    const qsizetype hits = qMin(positions.size(), lengths.size());
    qsizetype size = tmpl.size();
    if (!values.isEmpty()) {
        for (qsizetype h = 0; h < hits; ++h) {
            const int k = h < keyIndexes.size() ? keyIndexes[h] : -1;
            if (k >= 0 && k < values.size()) size += values[k].size();
        }
    }
    qsizetype last = 0;
    if (!title) {
        // Values go in as they are: write every piece straight into room made for all of
        // them (size is an upper bound, as the keys' own text goes), then cut to what was used.
        const qsizetype base = result.size();
        result.resize(base + size);
        QChar* const begin = result.data();
        QChar* out = begin + base;
        auto put = [&](const QChar* from, qsizetype count) {
            if (count > 0) std::memcpy(out, from, size_t(count) * sizeof(QChar));
            out += count;
        };
        for (qsizetype h = 0; h < hits; ++h) {
            const qsizetype at = qBound<qsizetype>(0, qsizetype(positions[h]), tmpl.size());
            if (at > last) put(tmpl.data() + last, at - last);
            const int k = h < keyIndexes.size() ? keyIndexes[h] : -1;
            if (k >= 0 && k < values.size()) put(values[k].constData(), values[k].size());
            last = qMax(last, qMin<qsizetype>(tmpl.size(), at + qMax(0, lengths[h])));
        }
        if (last < tmpl.size()) put(tmpl.data() + last, tmpl.size() - last);
        result.truncate(out - begin);
        return;
    }
    result.reserve(result.size() + size);
    for (qsizetype h = 0; h < hits; ++h) {
        const qsizetype at = qBound<qsizetype>(0, qsizetype(positions[h]), tmpl.size());
        if (at > last) result += tmpl.mid(last, at - last);
        if (!values.isEmpty()) result += valueOf(h);
        last = qMax(last, qMin<qsizetype>(tmpl.size(), at + qMax(0, lengths[h])));
    }
    if (last < tmpl.size()) result += tmpl.mid(last);
}

void FinishFill(QString& text, QString* output, const QString& tmpl, const QStringList& values,
                QList<int>& positions, QList<int>& lengths, QList<int>& keyIndexes,
                const QString* title) {
    ShellSortParallel(positions, lengths, 1, 3, &keyIndexes);
    if (output) {
        RebuildFromHits(tmpl, values, positions, lengths, keyIndexes, title, *output);
    } else {
        QString result;
        RebuildFromHits(tmpl, values, positions, lengths, keyIndexes, title, result);
        text = result;
    }
}

} // namespace

rg_VelmarKuaiSuXinZhaoWenBenLei::rg_VelmarKuaiSuXinZhaoWenBenLei()
    : slots_(new int32_t[kSlotCount]()) {}

rg_VelmarKuaiSuXinZhaoWenBenLei::rg_VelmarKuaiSuXinZhaoWenBenLei(
    const rg_VelmarKuaiSuXinZhaoWenBenLei& other)
    : Flags(other.Flags), Tag(other.Tag), TextIndexLength(other.TextIndexLength),
      TextIndexFlagIgnoreCase(other.TextIndexFlagIgnoreCase), slots_(new int32_t[kSlotCount]),
      positions_(other.positions_), listStart_(other.listStart_), listUnit_(other.listUnit_) {
    std::memcpy(slots_.get(), other.slots_.get(), sizeof(int32_t) * kSlotCount);
}

rg_VelmarKuaiSuXinZhaoWenBenLei&
rg_VelmarKuaiSuXinZhaoWenBenLei::operator=(const rg_VelmarKuaiSuXinZhaoWenBenLei& other) {
    if (this == &other) return *this;
    if (!slots_) slots_.reset(new int32_t[kSlotCount]);
    Flags = other.Flags;
    Tag = other.Tag;
    TextIndexLength = other.TextIndexLength;
    TextIndexFlagIgnoreCase = other.TextIndexFlagIgnoreCase;
    std::memcpy(slots_.get(), other.slots_.get(), sizeof(int32_t) * kSlotCount);
    positions_ = other.positions_;
    listStart_ = other.listStart_;
    listUnit_ = other.listUnit_;
    return *this;
}

void rg_VelmarKuaiSuXinZhaoWenBenLei::ClearLists() {
    if (!slots_) slots_.reset(new int32_t[kSlotCount]());
    // Only the slots of units that occurred were set.
    for (size_t i = 1; i < listUnit_.size(); ++i)
        slots_[listUnit_[i]] = 0;
    positions_.clear();
    listStart_.clear();
    listUnit_.clear();
}

void rg_VelmarKuaiSuXinZhaoWenBenLei::Reset() {
    ClearLists();
    Flags = 0;
    Tag = 0;
    TextIndexLength = 0;
    TextIndexFlagIgnoreCase = 0;
}

void rg_VelmarKuaiSuXinZhaoWenBenLei::Build(QStringView text) {
    ClearLists();
    TextIndexFlagIgnoreCase = 1;
    TextIndexLength = int32_t(text.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    int32_t* table = slots_.get();
    // Counting pass: lists are numbered in the order their units first occur.
    listUnit_.push_back(0);
    scratch_.assign(1, 0);
    for (qsizetype p = 0; p < n; ++p) {
        const char16_t c = Fold(units[p]);
        int32_t s = table[c];
        if (s == 0) {
            s = int32_t(listUnit_.size());
            table[c] = s;
            listUnit_.push_back(c);
            scratch_.push_back(0);
        }
        ++scratch_[size_t(s)];
    }
    // Each list gets its exact room, then the positions go in ascending order.
    listStart_.resize(listUnit_.size() + 1);
    listStart_[0] = 0;
    for (size_t i = 0; i < listUnit_.size(); ++i) {
        listStart_[i + 1] = listStart_[i] + scratch_[i];
        scratch_[i] = listStart_[i];
    }
    positions_.resize(size_t(n));
    for (qsizetype p = 0; p < n; ++p)
        positions_[size_t(scratch_[size_t(table[Fold(units[p])])]++)] = int32_t(p);
}

int32_t rg_VelmarKuaiSuXinZhaoWenBenLei::Find(QStringView key, int32_t start) const {
    const qsizetype len = key.size();
    if (len == 0 || listUnit_.empty()) return -1;
    const char16_t* units = reinterpret_cast<const char16_t*>(key.utf16());
    const bool fold = TextIndexFlagIgnoreCase != 0;
    // The position list of every key unit; a unit that never occurs means no match.
    struct Range {
        const int32_t* at;
        const int32_t* end;
    };
    QVarLengthArray<Range, 32> lists(len);
    for (qsizetype k = 0; k < len; ++k) {
        const char16_t c = fold ? Fold(units[k]) : units[k];
        const int32_t s = slots_[c];
        if (s == 0) return -1;
        lists[k] = {positions_.data() + listStart_[size_t(s)],
                    positions_.data() + listStart_[size_t(s) + 1]};
    }
    // Candidates come from the key unit with the fewest positions (the anchor), in increasing
    // order, so the first full match is the leftmost one at or after start. The positions
    // wanted of the other units only grow, so their cursors only move forward.
    qsizetype anchor = 0;
    for (qsizetype k = 1; k < len; ++k)
        if (lists[k].end - lists[k].at < lists[anchor].end - lists[anchor].at) anchor = k;
    const Range a = lists[anchor];
    const int64_t firstWanted = int64_t(qMax(start, 0)) + anchor;
    const int32_t* at =
        std::lower_bound(a.at, a.end, firstWanted, [](int32_t v, int64_t w) { return v < w; });
    for (; at != a.end; ++at) {
        const int64_t candidate = int64_t(*at) - anchor;
        qsizetype k = 0;
        for (; k < len; ++k) {
            if (k == anchor) continue;
            const int64_t want = candidate + k;
            Range& r = lists[k];
            r.at = std::lower_bound(r.at, r.end, want, [](int32_t v, int64_t w) { return v < w; });
            if (r.at == r.end) return -1; // no later candidate can match either
            if (*r.at != want) break;
        }
        if (k == len) return int32_t(candidate);
    }
    return -1;
}

QList<int> rg_VelmarKuaiSuXinZhaoWenBenLei::List(int32_t index) const {
    if (index < 0 || size_t(index) >= listUnit_.size()) return {};
    return QList<int>(positions_.begin() + listStart_[size_t(index)],
                      positions_.begin() + listStart_[size_t(index) + 1]);
}

bool rg_VelmarKuaiSuXinZhaoWenBenLei::IsEqual(const rg_VelmarKuaiSuXinZhaoWenBenLei& other) const {
    return (Flags & 1u) == (other.Flags & 1u) && Tag == other.Tag &&
           TextIndexLength == other.TextIndexLength &&
           TextIndexFlagIgnoreCase == other.TextIndexFlagIgnoreCase &&
           std::memcmp(slots_.get(), other.slots_.get(), sizeof(int32_t) * kSlotCount) == 0 &&
           this == &other;
}

void rg_VelmarKuaiSuXinZhaoWenBenLei::SaveToStream(CObjectStream& s) const {
    s.WriteAll(TextIndexLength, TextIndexFlagIgnoreCase);
    for (int32_t i = 0; i < kSlotCount; ++i)
        s.Write(slots_[i]);
    s.Write(int32_t(listUnit_.size()));
    for (size_t i = 0; i < listUnit_.size(); ++i) {
        s.Write(listStart_[i + 1] - listStart_[i]);
        for (int32_t p = listStart_[i]; p < listStart_[i + 1]; ++p)
            s.Write(positions_[size_t(p)]);
    }
}

void rg_VelmarKuaiSuXinZhaoWenBenLei::LoadFromStream(CObjectStream& s) {
    ClearLists();
    s.ReadAll(TextIndexLength, TextIndexFlagIgnoreCase);
    for (int32_t i = 0; i < kSlotCount; ++i)
        s.Read(slots_[i]);
    int32_t lists = 0;
    s.Read(lists);
    bool sound = s.Status() == 0 && lists >= 0 && lists <= kSlotCount + 1;
    listStart_.assign(1, 0);
    for (int32_t i = 0; sound && i < lists; ++i) {
        int32_t count = 0;
        s.Read(count);
        sound = s.Status() == 0 && count >= 0 && qsizetype(count) * 4 <= s.Bytes().size();
        for (int32_t j = 0; sound && j < count; ++j) {
            int32_t p = 0;
            s.Read(p);
            positions_.push_back(p);
            sound = s.Status() == 0;
        }
        listStart_.push_back(int32_t(positions_.size()));
    }
    // Every slot must name an existing list, and each list must know its unit for resets.
    listUnit_.assign(size_t(qMax(lists, 0)), 0);
    for (int32_t c = 0; sound && c < kSlotCount; ++c) {
        const int32_t v = slots_[c];
        if (v < 0 || v >= lists || (v > 0 && listUnit_[size_t(v)] != 0))
            sound = false;
        else if (v > 0)
            listUnit_[size_t(v)] = char16_t(c);
    }
    if (!sound) {
        // A damaged or short stream leaves an empty index, never one that reads out of bounds.
        std::memset(slots_.get(), 0, sizeof(int32_t) * kSlotCount);
        positions_.clear();
        listStart_.clear();
        listUnit_.clear();
        TextIndexLength = 0;
        TextIndexFlagIgnoreCase = 0;
    }
}

void FillTemplate(QString& text, const QString& keysText, const QString& valuesText, int32_t,
                  int32_t, const QString& separator, int32_t, QString* output,
                  const QStringList* keys, const QStringList* values, const QString* title, int32_t,
                  const QString& exclusionList) {
    // Shared copies: handlers run by the pump below may change the caller's texts.
    const QString tmpl = text;
    const QString keysCopy = keys ? QString() : keysText;
    const QStringList keyArray = keys ? *keys : QStringList();
    FillWorkLease work;
    std::vector<QStringView>& keyList = work->keys;
    if (keys) {
        for (const QString& k : keyArray)
            keyList.push_back(k);
    } else if (!keysCopy.isEmpty()) {
        // Views into the shared copy: no text is allocated per key.
        QStringView rest(keysCopy);
        if (separator.isEmpty()) {
            keyList.push_back(rest);
        } else {
            const bool oneUnit = separator.size() == 1;
            auto next = [&](QStringView in) {
                return oneUnit ? in.indexOf(separator.front()) : in.indexOf(separator);
            };
            for (qsizetype at; (at = next(rest)) >= 0; rest = rest.mid(at + separator.size()))
                keyList.push_back(rest.left(at));
            keyList.push_back(rest);
        }
    }
    QStringList valueList;
    if (values) {
        valueList = *values;
    } else {
        valueList =
            valuesText.isEmpty() ? QStringList{QString()} : SplitText(valuesText, separator);
        valueList.resize(qsizetype(keyList.size()));
    }
    const QStringList excluded =
        exclusionList.isEmpty()
            ? QStringList()
            : SplitTextAtAnyChar(exclusionList, QStringLiteral("|"), true, true);

    const bool direct = tmpl.size() <= kDirectSearchLimit;
    // The direct route searches a folded copy of the template with a folded key.
    QVarLengthArray<char16_t, kDirectSearchLimit> foldedText;
    QVarLengthArray<char16_t, 64> foldedKey;
    if (direct) {
        foldedText.resize(tmpl.size());
        for (qsizetype p = 0; p < tmpl.size(); ++p)
            foldedText[p] = Fold(tmpl[p].unicode());
    } else {
        work->index.Build(tmpl);
    }
    for (size_t i = 0; i < keyList.size(); ++i) {
        PumpPendingMessages();
        const QStringView key = keyList[i];
        if (key.isEmpty() || (!excluded.isEmpty() && excluded.contains(key))) continue;
        if (direct) {
            foldedKey.resize(key.size());
            for (qsizetype k = 0; k < key.size(); ++k)
                foldedKey[k] = Fold(key[k].unicode());
        }
        auto find = [&](int32_t from) {
            return direct ? FindFolded(foldedText.constData(), foldedText.size(),
                                       foldedKey.constData(), foldedKey.size(), from)
                          : work->index.Find(key, from);
        };
        for (int32_t p = find(0); p != -1; p = find(p + 1)) {
            work->positions.append(p);
            work->lengths.append(int(key.size()));
            work->keyIndexes.append(int(i));
        }
    }
    FinishFill(text, output, tmpl, valueList, work->positions, work->lengths, work->keyIndexes,
               title);
}

void FillTemplateFromHits(QString& text, QString* output, int32_t, const QStringList& values,
                          QList<int>& hitPositions, QList<int>& hitLengths,
                          QList<int>& hitKeyIndexes, const QString* title, int32_t clearHits) {
    const QString tmpl = text;
    FinishFill(text, output, tmpl, values, hitPositions, hitLengths, hitKeyIndexes, title);
    if (clearHits) {
        hitPositions.clear();
        hitLengths.clear();
        hitKeyIndexes.clear();
    }
}

bool MatchAnyAlternative(const QString& text, const QString& alternatives, int32_t, int32_t mode,
                         const QString& suffixes, const QString& separatorChars, int32_t, int32_t) {
    QStringList alts = SplitTextAtAnyChar(alternatives, separatorChars, true, true);
    if (!suffixes.isEmpty()) {
        const QStringList suffixList = SplitText(suffixes, QStringLiteral("|"));
        QStringList combined;
        for (const QString& a : alts)
            for (const QString& s : suffixList)
                combined << a + s;
        alts = combined;
    }
    const QString folded = AsciiLower(text);
    for (const QString& a : alts) {
        if (a.isEmpty()) continue;
        const QString fa = AsciiLower(a);
        if (mode == 2 ? folded == fa : folded.contains(fa)) return true;
    }
    return false;
}
