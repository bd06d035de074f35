#pragma once

#include <QString>
#include <QStringView>

namespace al3 {

// One AL3 data group: one line of a normalised download file, with every
// apostrophe already turned into a tilde. Positions are 1-based.
//
// Layout every reader relies on: 1-4 group code, 5-7 group length, 8-10
// version (not read), 11 table, 12 level, 13-16 iteration, 17-20 parent group,
// 21 parent table, 22 parent level, 23-26 parent iteration, data from 27.
// Codes beginning with 1, 2 or 3 are envelope groups (message and transaction
// headers and trailers); they are never stored as data groups.
class AL3Record {
public:
    AL3Record() = default;
    explicit AL3Record(const QString &line);

    // The record as stored (apostrophes replaced by tildes).
    const QString &text() const { return text_; }
    int size() const { return int(text_.size()); }
    // Empty or only characters with codes 32 or less.
    bool isBlank() const;

    // The field-reading rule: the substring at start/length (what there is of
    // it past the record's end), trimmed of characters with codes 32 or less,
    // then every '?' deleted.
    QString field(int start, int length) const { return readField(text_, start, length); }
    // As field(); an empty result becomes "0".
    QString numberField(int start, int length) const;
    // The field as a whole number: 0 when empty; 0 and *ok false when it is
    // not a number.
    int integerField(int start, int length, bool *ok = nullptr) const;

    QString groupCode() const { return field(1, 4); }
    // The code is empty or begins with 1, 2 or 3.
    bool isEnvelope() const;

    QString table() const { return field(11, 1); }
    int level() const { return integerField(12, 1); }
    int iteration() const { return integerField(13, 4); }
    QString parentGroup() const { return field(17, 4); }
    QString parentTable() const { return field(21, 1); }
    int parentLevel() const { return integerField(22, 1); }
    int parentIteration() const { return integerField(23, 4); }

    // The field-reading rule, the one every reader of record fields uses,
    // applied to any record text (no tilde replacement): the substring at
    // start/length, cut at the record's end, trimmed of characters with codes
    // 32 or less (blanks, controls such as 0x01; not 0xA0), then every '?'
    // deleted. Makes one string at most: the importer reads many short fields.
    static QString readField(QStringView record, int start, int length);
    // The field cut and trimmed by that rule, its '?' not yet deleted.
    static QStringView trimmedField(QStringView record, int start, int length);

private:
    QString text_;
};

} // namespace al3
