#pragma once

#include "format/NameWords.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace al3 {

// What a client or an insured is recognised by.
struct MatchSubject {
    NameWords name;
    QString houseNumber;  // the number the street address starts with ("1418", "W5521"), or empty
    QString postalCode;   // five digits of a US code, a Canadian code without its blank, or empty
    QStringList phones;   // the last seven digits of each phone number given
    QStringList policies; // the core of each policy number given (policyCore), when it has one

    // address1 as written; postal code, phones and policy numbers in any punctuation.
    static MatchSubject of(const QString &name, const QString &address1, const QString &postalCode,
                           const QStringList &phones, const QStringList &policyNumbers = {});
    bool sameAddress(const MatchSubject &other) const;
    bool samePhone(const MatchSubject &other) const;

    // The part of a policy number that tells it apart whatever letters, blanks
    // and dashes a carrier or the agency's display mask adds: its digits when
    // there are six or more ("HO 5512038" gives 5512038, "220-718-4450" and
    // "2207184450" both 2207184450), otherwise empty.
    static QString policyCore(const QString &policyNumber);
};

// The keys under which clients are found again: 64-bit numbers, each made from
// a text such as a pair of name words, a postal code with a street number, a
// phone number or the core of a policy number. A client is stored under its keys; an insured's keys find the
// clients that share one. Name keys are pairs of words in either order, also
// with one letter left out of a word (so one typo on either side still meets),
// and a word with the initial of its partner (so "J Smith" finds "Smith, John").
// Keys are never negative; the remainder by 4 tells their kind.
namespace MatchKeys {

enum Kind { Name = 0, Address = 1, Phone = 2, Policy = 3 };

QList<qint64> forClient(const MatchSubject &client);
// The insured's keys as written: its pairs of name words, address, phones and policy.
QList<qint64> forInsured(const MatchSubject &insured);
// The insured's further name keys, with one letter left out of a word: they
// find names with a typo on either side, at the cost of reading every client
// of a common name again, so they are looked up when the first keys met no name.
QList<qint64> typoKeysForInsured(const MatchSubject &insured);
Kind kindOf(qint64 key);

} // namespace MatchKeys

} // namespace al3
