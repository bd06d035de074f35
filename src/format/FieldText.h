#pragma once

#include <QString>

namespace al3 {

// Field cut from a fixed-width AL3 record (1-based start), trimmed, every '?' deleted.
QString sqlText(const QString &record, int start, int length);
// As sqlText; an empty field gives "0".
QString sqlNumber(const QString &record, int start, int length);
// An eight-digit date field, or (when it is empty or 00000000 and alternativeStart
// is not -1) the six-digit alternative, as month/day/year text.
QString sqlDate(const QString &record, int start, int length, int alternativeLength, int alternativeStart);

} // namespace al3
