/*
 * Reads one entry of a JSON reply into six values, fills a line template with them, parses numbers
 * from control or reply text, checks comment lengths and turns an entry total into a page count.
 * CollectedLineSet records lines as MD5 digests in a linear-probing hash table of power-of-two
 * size. Its lookups rely on the table never filling, which InsertKey ensures by growing before the
 * load passes 70%.
 */
#include "app/entry_processing.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/dates.h"
#include "core/json.h"
#include "core/template_fill.h"
#include "core/text_values.h"
#include "framework/base/text.h"
#include "net/html_strip.h"

// The order here must match the value list built in FillEntryLine, since placeholders and values
// are paired by position.
const QString kEntryPlaceholders = QStringLiteral("#昵称#|#ID#|#评论#|#时间#|#日期#|#主页#");

EntryValues ReadEntryValues(rg_VelmarJSONLei& reply, int index, const QString& origin) {
    // The entry's node is found once and its fields read relative to it, with paths read
    // once per process: the same nodes as the full "data[j]." paths, without taking a
    // path text apart for every field of every entry.
    static const JsonPath kData(QStringLiteral("data"));
    static const JsonPath kUser(QStringLiteral("user"));
    static const JsonPath kName(QStringLiteral("name"));
    static const JsonPath kScreenName(QStringLiteral("screen_name"));
    static const JsonPath kId(QStringLiteral("id"));
    static const JsonPath kProfileUrl(QStringLiteral("profile_url"));
    static const JsonPath kText(QStringLiteral("text"));
    static const JsonPath kTextRaw(QStringLiteral("text_raw"));
    static const JsonPath kCreatedAt(QStringLiteral("created_at"));

    const rg_VelmarJSONJieDian& data = reply.GetNodeByPath(kData);
    const rg_VelmarJSONJieDian* entry =
        data.IsNull() ? nullptr : JsonPath::FindStep(data, {JsonPath::Step::Index, index, {}});
    // A null array element is treated like a missing one, so every field of the entry comes out
    // empty.
    if (entry && entry->IsNull()) entry = nullptr;
    const rg_VelmarJSONJieDian* user = entry ? kUser.Walk(*entry) : nullptr;
    auto field = [](const rg_VelmarJSONJieDian* node, const JsonPath& path) {
        return node ? path.TextFrom(*node) : QString();
    };
    EntryValues v;
    v.nickname = field(user, kName);
    if (v.nickname.isEmpty()) v.nickname = field(user, kScreenName);
    v.userId = field(user, kId);
    v.comment = field(entry, kText);
    if (v.comment.isEmpty()) v.comment = field(entry, kTextRaw);
    StripHtmlTags(v.comment);

    // Date and time are set only when the parsed stamp splits into exactly two parts; otherwise
    // both stay empty.
    const QStringList stamp = SplitTextAtAnyChar(ParseEnglishDateTime(field(entry, kCreatedAt)),
                                                 QStringLiteral(" "), true, true);
    if (stamp.size() == 2) {
        v.date = stamp[0];
        v.time = stamp[1];
    }

    const QString profile = field(user, kProfileUrl);
    v.homePage = UserHomePage(origin, profile, v.userId);
    return v;
}

QString UserHomePage(const QString& origin, const QString& profile, const QString& userId) {
    // For an origin O: an empty profile gives O + "/u/" + ID, "abc" gives O + "/abc", and "/abc"
    // also gives O + "/abc" with no doubled slash.
    if (profile.isEmpty()) return origin + QStringLiteral("/u/") + userId;
    return origin + (profile.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           profile;
}

QString FillEntryLine(const QString& lineTemplate, const EntryValues& values) {
    static const QStringList keys = kEntryPlaceholders.split(QLatin1Char('|'));
    // Values go in as a list, so a "|" inside a comment stays part of that comment.
    const QStringList list{values.nickname, values.userId, values.comment,
                           values.time,     values.date,   values.homePage};
    QString line = lineTemplate;
    FillTemplate(line, QString(), QString(), 1, -1, QStringLiteral("|"), 0, nullptr, &keys, &list);
    return TrimAllBlanks(line);
}

double ReadLeadingNumber(const QString& text) {
    // Only plain decimal notation: no "inf", "nan" or hexadecimal forms.
    const QByteArray t = FrameworkTrim(text).toLatin1();
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    qsizetype mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // A lone sign, a lone dot or leading text gives 0.
    if (mantissa == 0) return 0;
    qsizetype end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent counts only with digits: "1e" and "1e+" read as 1, "12.5e3x" as 12500.
        if (digits() > 0) end = i;
    }
    const QByteArray number = t.left(end);
    const double value = std::strtod(number.constData(), nullptr);
    // An overflowing exponent such as "1e999" keeps its sign as ±HUGE_VAL.
    return std::isfinite(value) ? value : (value > 0 ? HUGE_VAL : -HUGE_VAL);
}

bool IsCommentLengthAllowed(qsizetype length, int32_t minLength, int32_t maxLength) {
    // With min 5 and max 0, a 3-unit comment is refused and a 1000-unit comment passes.
    if (minLength >= 1 && length < minLength) return false;
    if (maxLength >= 1 && length > maxLength) return false;
    return true;
}

int32_t PageCountFromTotal(double total) {
    // The negated test also sends NaN to 0.
    if (!(total > 0)) return 0;
    const double x = total / 20;
    // A ceiling: 40 entries give 2 pages, 41 give 2.05, which rounds up to 3.
    const double pages = std::floor(x) == x ? x : std::floor(x) + 1;
    // Capping before the cast avoids converting an out-of-range double.
    if (pages >= double(INT_MAX)) return INT_MAX;
    return int32_t(pages);
}

namespace {

// Scrambles the digest's low half so that masking it to a slot index spreads the keys evenly.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

} // namespace

CollectedLineSet::Key CollectedLineSet::KeyOf(const QString& line) {
    QByteArray digest;
    const QByteArrayView bytes(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    // Byte pairs are swapped so the digest matches the little-endian one on any platform.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        QByteArray swapped = bytes.toByteArray();
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        digest = QCryptographicHash::hash(swapped, QCryptographicHash::Md5);
    } else {
        // The text's own storage already is its UTF-16LE bytes.
        digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    }
    Key key;
    std::memcpy(&key.lo, digest.constData(), 8);
    std::memcpy(&key.hi, digest.constData() + 8, 8);
    return key;
}

bool CollectedLineSet::Contains(const QString& line) const {
    const Key key = KeyOf(line);
    // The zero key marks free slots, so a line whose digest is all zero is tracked by a flag
    // instead of a slot.
    if (key.IsEmpty()) return hasZeroKey_;
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    // This probe always ends on a match or on a free slot, because the load never reaches 100%.
    for (size_t i = Mix(key.lo) & mask;; i = (i + 1) & mask) {
        if (slots_[i].IsEmpty()) return false;
        if (slots_[i] == key) return true;
    }
}

bool CollectedLineSet::Insert(const QString& line) {
    const Key key = KeyOf(line);
    if (key.IsEmpty()) {
        if (hasZeroKey_) return false;
        hasZeroKey_ = true;
        ++count_;
        return true;
    }
    return InsertKey(key);
}

bool CollectedLineSet::InsertKey(const Key& key) {
    // At 1024 slots, inserting with count 716 gives 7170 > 7168 and triggers a growth first;
    // count_ includes the zero-key flag, which makes the check slightly conservative.
    if (slots_.empty() || (count_ + 1) * 10 > qsizetype(slots_.size()) * 7) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Mix(key.lo) & mask;; i = (i + 1) & mask) {
        if (slots_[i].IsEmpty()) {
            slots_[i] = key;
            ++count_;
            return true;
        }
        if (slots_[i] == key) return false;
    }
}

void CollectedLineSet::Grow() {
    std::vector<Key> old;
    old.swap(slots_);
    // Sizes stay powers of two starting at 1024, so the mask works as a modulus.
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Key{});
    const size_t mask = slots_.size() - 1;
    for (const Key& k : old) {
        if (k.IsEmpty()) continue;
        size_t i = Mix(k.lo) & mask;
        // No equality check is needed here, because the keys in the old table are already
        // distinct.
        while (!slots_[i].IsEmpty())
            i = (i + 1) & mask;
        slots_[i] = k;
    }
}
