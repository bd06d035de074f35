#include "store/SqlLiterals.h"

#include "al3view/ValueFormat.h"

namespace al3 {

QString QuoteSql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString SqlText(const QString &record, int start, int length, bool quote)
{
    QString value = (start >= 1 && length > 0) ? record.mid(start - 1, length).trimmed() : QString();
    value.remove(QLatin1Char('?'));
    return quote ? QuoteSql(value) : value;
}

QString SqlNumber(const QString &record, int start, int length)
{
    const QString value = SqlText(record, start, length);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

QString SqlDate(const QString &record, int start, int length, bool quote, int alternativeLength,
                int alternativeStart)
{
    const QString value = SqlText(record, start, length);
    QString date;
    if ((!value.isEmpty() && value != QLatin1String("00000000")) || alternativeStart == -1)
        date = FormatDateDT8(value);
    else
        date = FormatDateDT6(SqlText(record, alternativeStart, alternativeLength));
    return quote ? QStringLiteral("{d ") + QuoteSql(date) + QLatin1Char('}') : date;
}

bool IsInList(const QString &text, const QStringList &list) { return list.contains(text, Qt::CaseSensitive); }

QString LikePattern(const QString &text, bool leading, bool trailing)
{
    if (text.trimmed().isEmpty())
        return {};
    return (leading ? QStringLiteral("%") : QString()) + text + (trailing ? QStringLiteral("%") : QString());
}

QString RemoveSpacesAndDashes(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out;
}

QString RepeatedFormat(int count, const QString &separator)
{
    QStringList parts;
    for (int i = 0; i < qMax(count, 1); ++i)
        parts << QStringLiteral("%s");
    return parts.join(separator);
}

} // namespace al3
