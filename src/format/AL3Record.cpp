/*
 * Holds one stored AL3 group and reads its fields by position. The constructor swaps every
 * apostrophe for a tilde before anything is read. Every field reader then goes through readField,
 * which cuts the text with trimmedField and drops each '?'.
 */
#include "format/AL3Record.h"

namespace al3 {

AL3Record::AL3Record(const QString &line) : text_(line)
{
    text_.replace(QLatin1Char('\''), QLatin1Char('~'));
}

bool AL3Record::isBlank() const
{
    // Any code of 32 or less counts as blank, so tabs, CR, LF and control bytes such as 0x01 are
    // blank too; an empty record is blank because the loop never runs.
    for (const QChar c : text_) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString AL3Record::numberField(int start, int length) const
{
    const QString value = field(start, length);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

int AL3Record::integerField(int start, int length, bool *ok) const
{
    const QString value = field(start, length);
    bool converted = true;
    // An empty field gives 0 and leaves converted true, so *ok stays true; a field "12a" fails
    // toInt and gives 0 with *ok false.
    int result = value.isEmpty() ? 0 : value.toInt(&converted);
    if (!converted)
        result = 0;
    if (ok)
        *ok = converted;
    return result;
}

bool AL3Record::isEnvelope() const
{
    const QString code = groupCode();
    // An empty code counts as an envelope, so a record whose first four characters are all blanks
    // or '?' is never taken as a data group.
    return code.isEmpty() || code.startsWith(QLatin1Char('1')) || code.startsWith(QLatin1Char('2')) ||
           code.startsWith(QLatin1Char('3'));
}

QStringView AL3Record::trimmedField(QStringView record, int start, int length)
{
    // A start before 1 or past the end, or a length of zero or less, yields an empty field.
    if (start < 1 || length <= 0 || start > record.size())
        return {};
    // mid stops at the record's end: in "ABC", start 2 and length 5 give "BC".
    QStringView field = record.mid(start - 1, length);
    while (!field.isEmpty() && field.front().unicode() <= 32)
        field = field.mid(1);
    while (!field.isEmpty() && field.back().unicode() <= 32)
        field.chop(1);
    return field;
}

QString AL3Record::readField(QStringView record, int start, int length)
{
    const QStringView field = trimmedField(record, start, length);
    // Without a '?' the trimmed view is copied once and no second string is built.
    if (!field.contains(u'?'))
        return field.toString();
    QString value;
    value.reserve(field.size());
    for (const QChar c : field)
        if (c != u'?')
            value += c;
    return value;
}

} // namespace al3
