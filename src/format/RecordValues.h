#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// Values the importer reads out of AL3 records by the field-reading rule.
// Fields in the plain forms carriers send (digits, an amount with its sign)
// are read directly; anything else goes through the general routines
// (sqlDate, formatByDataType), so the results are always theirs.
namespace al3 {

// AL3Record::readField with the same result, making one string at most: the
// importer reads many short fields.
QString readTextField(const QString &record, int start, int length);

// "mm/dd/yyyy" as a date; anything else, or no calendar date, is invalid.
QDate parseMonthDayYear(const QString &monthDayYear);

// The date field at start (eight digits, CCYYMMDD) or, when that is empty or
// all zeros and an alternative start is given (not -1), the six-digit field
// there (YYMMDD, century by expandYear with currentYear). Invalid when there
// is no date.
QDate readDateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                    int currentYear);

// The six-digit date field at start (YYMMDD) as formatDateDT6 and
// parseMonthDayYear read it together; invalid when there is no date.
QDate readSixDigitDate(const QString &record, int start, int currentYear);

// A 12-character amount with a trailing sign and two implied decimals as a
// plain decimal text ("115", "-10.5"); zero and no amount are both empty.
QString readSignedAmount(const QString &record, int start);

// A number of the group header: the field trimmed and without "?", empty is
// 0. False when it is not a whole number.
bool readHeaderNumber(QStringView record, int start, int length, int &value);

// The policy number form of the sender IBM216PROGRESS: the part before the
// first dash, digits only, at least eight of them (zeros in front).
QString policyNumberStem(const QString &raw);

} // namespace al3
