#pragma once
// Undoing the escapes of addresses and of script text, in place.
#include <QString>

// Percent escapes to the bytes they stand for, read as UTF-8 (a "%" not followed by two
// letters or digits stays as written).
void UrlDecodeText(QString& text);
// Script escapes ("\uXXXX", "%uXXXX", "\r", "\n", "\t", "\" before any other character) to
// what they stand for; "\n" and "\r\n" both become CR LF. The text ends at a zero unit.
void UnescapeScriptText(QString& text);
