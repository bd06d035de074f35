#include "format/RecordValues.h"

#include "format/AL3Record.h"
#include "format/FieldText.h"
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

QString readTextField(const QString &record, int start, int length)
{
    if (start < 1 || length <= 0 || start > record.size())
        return {};
    QStringView field = QStringView(record).mid(start - 1, length);
    while (!field.isEmpty() && field.front().unicode() <= 32)
        field = field.mid(1);
    while (!field.isEmpty() && field.back().unicode() <= 32)
        field.chop(1);
    if (field.contains(u'?'))
        return AL3Record::readField(record, start, length);
    return field.toString();
}

// "mm/dd/yyyy" as the date routines write it; anything else is no date.
QDate parseMonthDayYear(const QString &monthDayYear)
{
    if (monthDayYear.size() != 10 || monthDayYear.at(2) != u'/' || monthDayYear.at(5) != u'/')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6};
    const int lengths[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = monthDayYear.at(i);
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return QDate(parts[2], parts[0], parts[1]); // invalid when it is no calendar date
}

// A number of the group header by the field-reading rule (trimmed, "?"
// deleted, empty is 0), read without making a string. False when it is no
// whole number.
bool readHeaderNumber(QStringView record, int start, int length, int &value)
{
    QStringView field = start <= record.size() ? record.mid(start - 1, length) : QStringView();
    while (!field.isEmpty() && field.front().unicode() <= 32)
        field = field.mid(1);
    while (!field.isEmpty() && field.back().unicode() <= 32)
        field.chop(1);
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

// A date field with an optional six-digit alternative, as a date (invalid
// when empty or no date). Plain digit fields, nearly all of them, are read
// directly; anything else goes through sqlDate and the date rules.
QDate readDateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                    int currentYear)
{
    const QStringView field = raw(record, start, length);
    int parts[3];
    if (length == 8 && field != u"00000000" && digits(field, 8, parts))
        return QDate(parts[0], parts[1], parts[2]);
    if (alternativeStart != -1 && alternativeLength == 6 && (blank(field) || field == u"00000000") &&
        digits(raw(record, alternativeStart, 6), 6, parts)) {
        const int century = currentYear % 100 + 5 < parts[0] ? 1900 : 2000; // the rule of expandYear
        return QDate(century + parts[0], parts[1], parts[2]);
    }
    return parseMonthDayYear(sqlDate(record, start, length, alternativeLength, alternativeStart));
}

QDate readSixDigitDate(const QString &record, int start, int currentYear)
{
    int parts[3];
    if (digits(raw(record, start, 6), 6, parts)) {
        const int century = currentYear % 100 + 5 < parts[0] ? 1900 : 2000; // the rule of expandYear
        return QDate(century + parts[0], parts[1], parts[2]);
    }
    return parseMonthDayYear(formatDateDT6(AL3Record::readField(record, start, 6), currentYear));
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
