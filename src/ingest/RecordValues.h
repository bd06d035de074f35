#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// Values the importer reads out of AL3 records by the field-reading rule.
// Fields in the plain forms carriers send (digits, an amount with its sign)
// are read directly; anything else goes through the general routines
// (SqlDate, FormatByDataType), so the results are always theirs.
namespace al3 {

// AL3Record::ReadField with the same result, making one string at most: the
// importer reads many short fields.
QString ReadTextField(const QString &record, int start, int length);

// "mm/dd/yyyy" as a date; anything else, or no calendar date, is invalid.
QDate ParseMonthDayYear(const QString &monthDayYear);

// The date field at start (eight digits, CCYYMMDD) or, when that is empty or
// all zeros and an alternative start is given (not -1), the six-digit field
// there (YYMMDD, century by ExpandYear with currentYear). Invalid when there
// is no date.
QDate ReadDateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                    int currentYear);

// The six-digit date field at start (YYMMDD) as FormatDateDT6 and
// ParseMonthDayYear read it together; invalid when there is no date.
QDate ReadSixDigitDate(const QString &record, int start, int currentYear);

// A 12-character amount with a trailing sign and two implied decimals as a
// plain decimal text ("115", "-10.5"); zero and no amount are both empty.
QString ReadSignedAmount(const QString &record, int start);

// A number of the group header: the field trimmed and without "?", empty is
// 0. False when it is not a whole number.
bool ReadHeaderNumber(QStringView record, int start, int length, int &value);

// The policy number form of the sender IBM216PROGRESS: the part before the
// first dash, digits only, at least eight of them (zeros in front).
QString PolicyNumberStem(const QString &raw);

} // namespace al3
