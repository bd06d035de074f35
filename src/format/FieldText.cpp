/*
 * Cuts text, number and date values for SQL out of a stored record by 1-based position; sqlDate
 * chooses between an eight-digit and a six-digit field and formats the one it chooses.
 */
#include "format/FieldText.h"

#include "format/ValueFormat.h"

namespace al3 {

QString sqlText(const QString &record, int start, int length)
{
    // trimmed() removes what QChar::isSpace counts as white space, not every code of 32 or less,
    // so a control byte such as 0x01 at the edge stays here, unlike in AL3Record::readField.
    QString value = (start >= 1 && length > 0) ? record.mid(start - 1, length).trimmed() : QString();
    value.remove(QLatin1Char('?'));
    return value;
}

QString sqlNumber(const QString &record, int start, int length)
{
    const QString value = sqlText(record, start, length);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

QString sqlDate(const QString &record, int start, int length, int alternativeLength, int alternativeStart)
{
    const QString value = sqlText(record, start, length);
    // An empty or all-zero date with alternativeStart -1 is still passed to formatDateDT8.
    if ((!value.isEmpty() && value != QLatin1String("00000000")) || alternativeStart == -1)
        return formatDateDT8(value);
    return formatDateDT6(sqlText(record, alternativeStart, alternativeLength));
}

} // namespace al3
