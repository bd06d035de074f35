#include "format/RecordValues.h"

#include "format/AL3Record.h"
#include "format/ValueFormat.h"

namespace al3 {

namespace {

// The field at start as a view, cut at the record's end.
QStringView raw(const QString &record, int start, int length)
{
    return start <= record.size() ? QStringView(record).mid(start - 1, length) : QStringView();
}

// Year, month and day of a field of exactly `length` digits; false otherwise.
bool digits(QStringView field, int length, int parts[3])
{
    if (field.size() != length)
        return false;
    int value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    parts[0] = value / 10000; // the year: four digits, or two of a six-digit date
    parts[1] = value / 100 % 100;
    parts[2] = value % 100;
    return true;
}

// A field the reading rule turns into nothing: only blanks, controls and "?".
bool blank(QStringView field)
{
    for (const QChar c : field)
        if (c.unicode() > 32 && c != u'?')
            return false;
    return true;
}

} // namespace

// A number of the group header by the field-reading rule (trimmed, "?"
// deleted, empty is 0), read without making a string. False when it is no
// whole number.
bool readHeaderNumber(QStringView record, int start, int length, int &value)
{
    const QStringView field = AL3Record::trimmedField(record, start, length);
    value = 0;
    bool negative = false;
    bool signAllowed = true;
    bool digits = false;
    for (const QChar c : field) {
        if (c == u'?')
            continue;
        if (signAllowed && (c == u'-' || c == u'+')) {
            negative = c == u'-';
            signAllowed = false;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c.unicode() - u'0');
            signAllowed = false;
            digits = true;
        } else {
            return false;
        }
    }
    if (!digits && !signAllowed)
        return false; // a sign alone
    if (negative)
        value = -value;
    return true;
}

int centuryYear(int twoDigitYear, int currentYear)
{
    return currentYear % 100 + 5 < twoDigitYear ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

QDate dateFromDT8(QStringView value)
{
    const QString padded = value.toString().rightJustified(8, u'0');
    int parts[3];
    return digits(QStringView(padded).left(8), 8, parts) ? QDate(parts[0], parts[1], parts[2]) : QDate();
}

QDate dateFromDT6(QStringView value, int currentYear)
{
    const QString padded = value.toString().rightJustified(6, u'0');
    int parts[3];
    return digits(QStringView(padded).left(6), 6, parts) ? QDate(centuryYear(parts[0], currentYear), parts[1], parts[2])
                                                         : QDate();
}

// Plain digit fields, nearly all of them, are read in place; anything else
// goes through the field-reading rule first.
QDate readDateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                    int currentYear)
{
    const QStringView field = raw(record, start, length);
    int parts[3];
    if (length == 8 && field != u"00000000" && digits(field, 8, parts))
        return QDate(parts[0], parts[1], parts[2]);
    if (alternativeStart != -1 && alternativeLength == 6 && (blank(field) || field == u"00000000") &&
        digits(raw(record, alternativeStart, 6), 6, parts))
        return QDate(centuryYear(parts[0], currentYear), parts[1], parts[2]);
    const QString value = AL3Record::readField(record, start, length);
    if ((!value.isEmpty() && value != u"00000000") || alternativeStart == -1)
        return dateFromDT8(value);
    return dateFromDT6(AL3Record::readField(record, alternativeStart, alternativeLength), currentYear);
}

QDate readSixDigitDate(const QString &record, int start, int currentYear)
{
    int parts[3];
    if (digits(raw(record, start, 6), 6, parts))
        return QDate(centuryYear(parts[0], currentYear), parts[1], parts[2]);
    return dateFromDT6(AL3Record::readField(record, start, 6), currentYear);
}

// A 12-character amount with a trailing sign and two implied decimals; zero
// and no amount are both empty.
QString readSignedAmount(const QString &record, int start)
{
    // Eleven digits and a sign, as carriers send them, are read directly:
    // no leading zeros, a period only before decimals that are not zero.
    const QStringView field = raw(record, start, 12);
    if (field.size() == 12 && (field.back() == u'+' || field.back() == u'-')) {
        qint64 cents = 0;
        bool digits = true;
        for (int i = 0; i < 11 && digits; ++i) {
            digits = field.at(i) >= u'0' && field.at(i) <= u'9';
            cents = cents * 10 + (field.at(i).unicode() - u'0');
        }
        if (digits) {
            if (cents == 0)
                return {};
            QString value = (field.back() == u'-' ? QStringLiteral("-") : QString()) + QString::number(cents / 100);
            if (const qint64 fraction = cents % 100; fraction != 0)
                value += fraction % 10 == 0 ? QStringLiteral(".%1").arg(fraction / 10)
                                            : QStringLiteral(".%1").arg(fraction, 2, 10, QLatin1Char('0'));
            return value;
        }
    }
    const QString value = formatByDataType(QStringLiteral("S2"), AL3Record::readField(record, start, 12));
    return value == QLatin1String("0") ? QString() : value;
}

// The part of a raw policy number before its first dash, digits only, at
// least eight of them (zeros in front).
QString policyNumberStem(const QString &raw)
{
    const QString stem = raw.section(QLatin1Char('-'), 0, 0);
    QString digits;
    for (const QChar c : stem)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return padLeft(digits, 8, u'0');
}

} // namespace al3
