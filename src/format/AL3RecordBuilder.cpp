/*
 * Writes fixed-width AL3 records into a byte array created at the full group length and filled
 * with the filler byte. The constructor writes code, length and version at positions 1-4, 5-7 and
 * 8-10, and header() writes the data-group positions 11-26. Each writer returns the builder so
 * calls can be chained. Every write goes through at(), which drops any field that does not lie
 * wholly inside the record.
 */
#include "format/AL3RecordBuilder.h"

#include <cstdio>
#include <cstring>

namespace al3 {

AL3RecordBuilder::AL3RecordBuilder(QByteArrayView code, int length, QByteArrayView version, char filler)
    : record_(length, filler)
{
    text(1, 4, code);
    number(5, 3, length);
    text(8, 3, version);
}

AL3RecordBuilder &AL3RecordBuilder::header(char table, int level, int iteration, QByteArrayView parentCode,
                                           char parentTable, int parentLevel, int parentIteration)
{
    fill(11, 1, table);
    number(12, 1, level);
    number(13, 4, iteration);
    // An empty parent code writes nothing, so positions 17-26 keep the filler.
    if (!parentCode.isEmpty()) {
        text(17, 4, parentCode);
        fill(21, 1, parentTable);
        number(22, 1, parentLevel);
        number(23, 4, parentIteration);
    }
    return *this;
}

char *AL3RecordBuilder::at(int start, int length)
{
    // A field must fit completely: in a 10-byte record, start 9 with length 3 needs byte 11, so
    // nothing is written at all, not even a cut part.
    if (start < 1 || length <= 0 || start - 1 + length > record_.size())
        return nullptr;
    return record_.data() + start - 1;
}

AL3RecordBuilder &AL3RecordBuilder::text(int start, int length, QByteArrayView value)
{
    if (char *field = at(start, length)) {
        const qsizetype n = qMin<qsizetype>(length, value.size());
        std::memcpy(field, value.data(), size_t(n));
        // The rest of the field is padded with blanks, not with the filler, so a short text never
        // leaves '?' inside a written field.
        std::memset(field + n, ' ', size_t(length - n));
    }
    return *this;
}

AL3RecordBuilder &AL3RecordBuilder::number(int start, int length, qint64 value)
{
    char digits[24];
    // %0* pads to the field width; with too many digits only the rightmost are kept: 12345 in a
    // 3-wide field gives n = 5 and writes "345".
    const int n = std::snprintf(digits, sizeof digits, "%0*lld", length, static_cast<long long>(qAbs(value)));
    return text(start, length, QByteArrayView(digits + qMax(0, n - length), qMin(n, length)));
}

AL3RecordBuilder &AL3RecordBuilder::amount(int start, int length, qint64 cents)
{
    // The sign goes in the last position, after length - 1 digits: -11500 in 12 positions gives
    // "00000011500-".
    number(start, length - 1, cents);
    return fill(start + length - 1, 1, cents < 0 ? '-' : '+');
}

AL3RecordBuilder &AL3RecordBuilder::date8(int start, const QDate &date)
{
    return number(start, 4, date.year()).number(start + 4, 2, date.month()).number(start + 6, 2, date.day());
}

AL3RecordBuilder &AL3RecordBuilder::date6(int start, const QDate &date)
{
    // year % 100 keeps the last two digits of the year.
    return number(start, 2, date.year() % 100).number(start + 2, 2, date.month()).number(start + 4, 2, date.day());
}

AL3RecordBuilder &AL3RecordBuilder::fill(int start, int length, char c)
{
    if (char *field = at(start, length))
        std::memset(field, c, size_t(length));
    return *this;
}

} // namespace al3
