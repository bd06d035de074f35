#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// Display forms of raw AL3 values: numbers by data type, dates, times, phones,
// amounts and names by element class, plus the small text helpers they share.
// Dates are "mm/dd/yyyy" text throughout.
namespace al3 {

// Applies the implied decimals and trailing sign of data types "N<d>" and
// "S<d>" and writes the number in its shortest form; a value that is not a
// number becomes empty. Other data types leave the value as it is.
QString formatByDataType(const QString &type, const QString &value);

// Display form chosen by the element class ("DT8", "DT6", "D4Y", "D2Y", "TI",
// "WD", "DC", "PCT", "MOD", "PH", "NM"); trimmed.
QString formatByClass(const QString &cls, const QString &value);

// YYYYMMDD -> mm/dd/yyyy, or empty when that is not a calendar date.
QString formatDateDT8(const QString &value);
// YYMMDD -> mm/dd/yyyy (century by centuryYear), or empty when invalid.
QString formatDateDT6(const QString &value);
QString formatDateDT6(const QString &value, int currentYear);

// Two-digit year -> four digits: up to five years ahead of currentYear counts
// as this century, anything later as the previous one.
QString expandYear(const QString &yy, int currentYear = QDate::currentDate().year());

// "//" becomes "/01/" (a missing day is the first); a ten-character text that
// is not a valid month/day/year date becomes empty; other lengths are kept.
QString normaliseDate(const QString &text);

// Caption of a dictionary element: without "Deleted - " and any "(...)" tail.
QString cleanCaption(const QString &description);

// The text with fill characters in front up to width; longer texts unchanged.
QString padLeft(const QString &text, int width, QChar fill);

// The trimmed text followed by the separator, or empty for a blank text.
QString appendIfNotEmpty(const QString &text, const QString &separator);

} // namespace al3
