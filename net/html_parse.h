#pragma once
// HTML parse class: finds elements in a page with a small query language
// ("tag,attr=value,..."), without building a document tree. Scans pump the calling
// thread's pending events as they go.
#include <QList>
#include <QString>

#include "core/records.h"
#include "core/regex.h"

using HtmlKeyValue = rg_VelmarJianZhiLei;
using HtmlKeyValueList = QList<HtmlKeyValue>;

// HTML parse class
class rg_VelmarWangYeJieXiLei {
public:
    static constexpr const char* kClassName = "rg_Velmar_MingLingJi::rg_VelmarWangYeJieXiLei";

    // Fields in declaration order. Positions in the match records are byte offsets
    // (twice the code-unit index) into `Page`.
    struct Fields {
        int OpeningCount = 0;
        int ClosingCount = 0;
        QList<rg_VelmarWeiZhiLei> Matches;
        QString SearchCopy;
        QString Page;
        QString LastElement;
        rg_VelmarZhengZeBiaoDaShiLei Regex; // carried, not used by any query
        int PageLength = 0;
        QString OpeningPattern;
        int OpeningLength = 0;
        QString TagEndPattern;
        QString NestingOpeningPattern;
        int NestingOpeningLength = 0;
        QString ClosingPattern;
        int ClosingLength = 0;
    };

    // index -1: records every matching element (matches emptied first unless append)
    // and returns how many this call recorded, as decimal text. index >= 0: the text of
    // the index-th matching element, or empty; matches and page stay as they were.
    QString QueryElements(const QString& page, const QString& query, int index,
                          bool append = false);
    // Records the matches of every "|"-separated alternative, ordered by start.
    int QueryAll(const QString& page, const QString& query);
    // Removes every element matched by the query, except, with a filter, those whose
    // opening tag contains one of the filter's "|"-separated alternatives (any case).
    void RemoveElements(QString& page, const QString& query, const QString& filter);
    QString GetMatchText(int index) const;
    int MatchCount() const { return int(f_.Matches.size()); }

    void Reset() { f_ = Fields{}; }
    const Fields& GetFields() const { return f_; }

private:
    qsizetype FindOpeningTag(const QString& pattern, qsizetype from) const;
    void SortMatchesByStart();
    void SortMatchesLongestFirst();

    Fields f_;
};

// The value assigned to `name` in a tag or script text, trimmed; empty when none.
QString ReadNamedValue(const QString& text, const QString& name);
// Scans a tag text for attributes. With a name: returns that attribute's value as
// written (scan stops there). Every other completed attribute goes into `pairs`.
QString ReadTagAttributes(const QString& text, const QString& name, HtmlKeyValueList& pairs);
// Adds (key, word) for each blank-separated word of value, key and words lower-cased.
void AddAttributePairs(const QString& key, const QString& value, HtmlKeyValueList& pairs);
// The tag's name, as ExtractTagName gives it, on a copy.
QString TagNameOf(const QString& tagText);
