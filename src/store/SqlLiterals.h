#pragma once

#include <QString>
#include <QStringList>

namespace al3 {

// 'text' with inner single quotes doubled.
QString quoteSql(const QString &text);

bool isInList(const QString &text, const QStringList &list);
QString likePattern(const QString &text, bool leading, bool trailing);
QString removeSpacesAndDashes(const QString &text);
QString repeatedFormat(int count, const QString &separator);

} // namespace al3
