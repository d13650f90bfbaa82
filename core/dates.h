#pragma once
// The service's English time stamps, read into the program's own date text.
#include <QString>

// Converts a service time stamp ("Www Mmm dd hh:mm:ss +zzzz yyyy" or
// "Www Mmm dd yyyy hh:mm:ss GMT+zzzz ...") to UTC+8 as "yyyy/MM/dd hh:mm:ss". The empty
// text when the stamp has fewer than six fields, its month name is unknown, or its date
// and time do not read as a date from 1899-12-31 on.
QString ParseEnglishDateTime(const QString& stamp);
// "01".."12" for an English month abbreviation ("sept" too), compared ASCII-case-blind;
// "00" for anything else.
QString MonthToNumber(const QString& name);
