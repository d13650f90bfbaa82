#pragma once
// The framework's value types, mapped onto Qt's implicitly shared ones.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <set>

using CWString = QString;       // UTF-16 text, copy on first change
using CU8String = QByteArray;   // UTF-8 text
using CByteBuffer = QByteArray; // growable byte block, deep copies

using rg_WenBenShuZuLei = QStringList;     // text array
using rg_ZhengShuShuZuLei = QList<int>;    // integer array
using rg_WenBenHaXiJi = std::set<QString>; // text set, ordered by UTF-16 code units
