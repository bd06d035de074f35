#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// Values read out of AL3 records by the field-reading rule
// (AL3Record::readField): dates as QDate, amounts, header numbers. Fields in
// the plain forms carriers send (digits, an amount with its sign) are read in
// place; anything else is read by the rule first, with the same result.
namespace al3 {

// The century rule of two-digit years: up to five years ahead of currentYear
// is this century, anything later the previous one.
int centuryYear(int twoDigitYear, int currentYear);

// A CCYYMMDD value (shorter ones get zeros in front, characters past the
// eighth are not read) as a date; invalid when it is not all digits or no
// calendar date.
QDate dateFromDT8(QStringView value);
// A YYMMDD value, the same way, with the century by centuryYear.
QDate dateFromDT6(QStringView value, int currentYear);

// The date field at start (eight digits, CCYYMMDD) or, when that is empty or
// all zeros and an alternative start is given (not -1), the six-digit field
// there (YYMMDD). Invalid when there is no date.
QDate readDateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                    int currentYear = QDate::currentDate().year());

// The six-digit date field at start (YYMMDD); invalid when there is no date.
QDate readSixDigitDate(const QString &record, int start, int currentYear = QDate::currentDate().year());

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
