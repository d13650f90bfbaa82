#pragma once
// Finding, replacing and joining pieces of text.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The text between a start and an end marker, searching from position and leaving it just
// past the end marker (-2 and an empty result when a marker is missing). reverse: find the
// end marker first, then the last start marker before it. hits receives the start
// marker's index on success.
QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker,
                    int32_t& position, int32_t reverse = 0, int32_t ignoreCase = 0,
                    QList<int>* hits = nullptr);
// A copy with the occurrences of what at or after start replaced, at most count of them
// (negative: all). ignoreCase folds ASCII letters only.
QString ReplaceText(const QString& text, const QString& what, const QString& replacement,
                    int32_t start = 0, int32_t count = -1, int32_t ignoreCase = 0);
// Joins the elements (see the parameters' names); a non-empty separator list picks a
// random separator for every element and leaves the last pick in separator.
QString JoinTextArray(const QStringList& items, QString& separator, int32_t separateAlways,
                      int32_t namesOnly, int32_t trim,
                      const QStringList& separatorList = QStringList(),
                      const QString& prefix = QString(), const QString& suffix = QString());

// The first code unit, or 32 for the empty text.
int FirstCharOrSpace(const QString& text);
// Removes the first two code units unless the prefix is given and the text's first two
// code units are not the whole prefix.
void StripTwoCharPrefix(QString& text, const QString& prefix);
// The index of the first "->", or -1.
int FindArrowMark(const QString& text);
