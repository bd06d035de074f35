#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

namespace al3 {

// Builds one fixed-width AL3 record for the sample downloads. The record is
// created at its full group length, filled with a filler byte (blank or "?"),
// and fields are written at 1-based positions; a value longer than its field
// is cut, a shorter text is padded with blanks.
class AL3RecordBuilder {
public:
    // Envelope group ("1MHG", "2TRG", "3MTG"): code, length and version make
    // the 10-character header.
    AL3RecordBuilder(QByteArrayView code, int length, QByteArrayView version, char filler);

    // Data group with the 30-character header: table and level (e.g. 'F', 1),
    // iteration, and the parent group's code, table, level and iteration
    // (an empty parent code leaves positions 17-26 to the filler).
    AL3RecordBuilder &header(char table, int level, int iteration, QByteArrayView parentCode = {},
                             char parentTable = ' ', int parentLevel = 0, int parentIteration = 0);

    AL3RecordBuilder &text(int start, int length, QByteArrayView value);
    // Zero-padded digits; a negative value is written as its magnitude.
    AL3RecordBuilder &number(int start, int length, qint64 value);
    // Signed amount in cents: length − 1 digits and a trailing "+" or "-"
    // (data types S2 and SN: 00000011500+ is 115.00).
    AL3RecordBuilder &amount(int start, int length, qint64 cents);
    AL3RecordBuilder &date8(int start, const QDate &date); // CCYYMMDD
    AL3RecordBuilder &date6(int start, const QDate &date); // YYMMDD
    AL3RecordBuilder &fill(int start, int length, char c);

    const QByteArray &record() const { return record_; }

private:
    char *at(int start, int length);

    QByteArray record_;
};

} // namespace al3
