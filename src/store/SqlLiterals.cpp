/*
 * Small text helpers for building SQL and search patterns; each works on its arguments alone and
 * keeps no state.
 */
#include "store/SqlLiterals.h"

namespace al3 {

QString quoteSql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isInList(const QString &text, const QStringList &list)
{
    return list.contains(text, Qt::CaseSensitive);
}

QString likePattern(const QString &text, bool leading, bool trailing)
{
    // A text of only spaces gives an empty pattern, not bare % signs; any other text is kept
    // untrimmed.
    if (text.trimmed().isEmpty())
        return {};
    return (leading ? QStringLiteral("%") : QString()) + text + (trailing ? QStringLiteral("%") : QString());
}

QString removeSpacesAndDashes(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('-'));
    return out;
}

QString repeatedFormat(int count, const QString &separator)
{
    QStringList parts;
    // A count of zero or less still yields one %s.
    for (int i = 0; i < qMax(count, 1); ++i)
        parts << QStringLiteral("%s");
    return parts.join(separator);
}

} // namespace al3
