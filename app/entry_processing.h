#pragma once
// Turning the entries of an area page into template lines, and the run's record of the
// lines it has already collected.
#include <QString>
#include <cstdint>
#include <vector>

namespace rg_VelmarJSON_package {
class rg_VelmarJSONLei;
}
using rg_VelmarJSON_package::rg_VelmarJSONLei;

// The six values of one entry, in the order of the placeholder list.
struct EntryValues {
    QString nickname;
    QString userId;
    QString comment; // HTML tags removed, JSON escapes kept as they stand in the reply
    QString time;
    QString date;
    QString homePage;
};

// "#昵称#|#ID#|#评论#|#时间#|#日期#|#主页#"
extern const QString kEntryPlaceholders;

// Reads entry `index` of the reply's "data" array. Missing fields give empty values; the
// home page falls back to origin + "/u/" + the user ID.
EntryValues ReadEntryValues(rg_VelmarJSONLei& reply, int index, const QString& origin);
// The user's home page: the origin with the profile address, or "/u/" and the user ID
// when the reply gives none.
QString UserHomePage(const QString& origin, const QString& profile, const QString& userId);

// Fills the template with the entry's values (placeholders matched regardless of ASCII
// case, each value filling its placeholder whole) and trims the blanks at both ends.
QString FillEntryLine(const QString& lineTemplate, const EntryValues& values);

// A control's or reply's text read as a decimal number with an optional fraction and
// exponent; text that does not begin with one gives 0.
double ReadLeadingNumber(const QString& text);

// Whether a comment of that length (UTF-16 code units) passes the limits; a limit below 1
// is no limit.
bool IsCommentLengthAllowed(qsizetype length, int32_t minLength, int32_t maxLength);

// Pages needed for a total of t entries at 20 a page: 0 for t <= 0 or no number, capped
// at the int range for huge totals.
int32_t PageCountFromTotal(double total);

// The lines collected in a run, kept as 128-bit digests of their UTF-16LE bytes: two
// distinct lines are told apart (a 32-bit checksum is not enough for long runs), while the
// set stays a flat table of 16 bytes a line.
class CollectedLineSet {
public:
    // True when the line was new and is now recorded; false for a line seen before.
    bool Insert(const QString& line);
    bool Contains(const QString& line) const;
    qsizetype Size() const { return count_; }

private:
    struct Key {
        uint64_t lo = 0, hi = 0;
        bool IsEmpty() const { return lo == 0 && hi == 0; }
        bool operator==(const Key& o) const { return lo == o.lo && hi == o.hi; }
    };
    static Key KeyOf(const QString& line);
    bool InsertKey(const Key& key);
    void Grow();

    std::vector<Key> slots_; // open addressing; the zero key marks a free slot
    qsizetype count_ = 0;
    bool hasZeroKey_ = false;
};
