#pragma once

#include <QString>
#include <QStringList>

namespace al3 {

// A name as the words it is compared by: upper case without punctuation,
// "&" and "AND", titles, generation suffixes and legal forms (Inc, LLC, Corp)
// left out, common abbreviations and nicknames written out in full, "MC DONALD"
// joined. Single letters are kept apart as initials. The same rules serve a
// client's keyfield ("Smith Jr, John Q") and an insured's search key.
class NameWords {
public:
    static NameWords of(const QString &name);

    // The significant words in the order written.
    const QStringList &words() const { return words_; }
    // The single letters, in the order written.
    const QString &initials() const { return initials_; }
    bool isEmpty() const { return words_.isEmpty() && initials_.isEmpty(); }

    // How alike two names are, from 0 to 1, whatever the order of their words:
    // each word is paired with its most alike word of the other name (typos
    // count by the edits between them); words without partners count against
    // the names, an extra word on one side only at half its weight, and less
    // when an initial of the other name stands for it. A missing initial
    // costs nothing.
    double similarity(const NameWords &other) const;

    // Edits (insert, delete, replace, swap of neighbours) between two words.
    static int editDistance(const QString &a, const QString &b);

private:
    QStringList words_;
    QString initials_;
};

} // namespace al3
