#pragma once

#include <QString>
#include <QStringList>

namespace al3 {

// 'text' with inner single quotes doubled.
QString QuoteSql(const QString &text);

// Field cut from a fixed-width AL3 record (1-based start), trimmed, every '?'
// deleted; quoted with QuoteSql when asked.
QString SqlText(const QString &record, int start, int length, bool quote = false);
// As SqlText unquoted; an empty field gives "0".
QString SqlNumber(const QString &record, int start, int length);
// An eight-digit date field, or (when it is empty or 00000000 and alternativeStart
// is not -1) the six-digit alternative; month/day/year text, or {d '...'} when quoted.
QString SqlDate(const QString &record, int start, int length, bool quote, int alternativeLength,
                int alternativeStart);

bool IsInList(const QString &text, const QStringList &list);
QString LikePattern(const QString &text, bool leading, bool trailing);
QString RemoveSpacesAndDashes(const QString &text);
QString RepeatedFormat(int count, const QString &separator);

} // namespace al3
