#pragma once

#include <QList>
#include <QString>

namespace al3 {

class Connection;

// An agency for measuring client suggestions: `clients` clients made by
// SampleInsuredFactory (about six in ten people, four in ten businesses), each
// with one policy, and waiting transactions whose insured is either one of
// those clients, written the way carriers get it wrong, or someone the agency
// has never seen. Every transaction knows its right answer. The same seed
// gives the same agency.
//
// How a known client's insured is changed (one kind per transaction, a second
// one for every fourth transaction):
//   clean        the name as the client has it
//   typo         one letter of the last name, first name or a business word
//                replaced by a neighbour on the keyboard, left out, doubled,
//                or swapped with the next one
//   order        a person's name sent as free-form "LAST FIRST", which the
//                search key turns into "First, Last"; a business name with its
//                legal form left out
//   abbreviated  a person's first name cut to its initial or written as a
//                nickname or short form (William: Bill or Wm); a business with
//                "&" for "AND" (or back), or another legal form (Inc, LLC, Corp)
//   middle       a person's middle initial left out (or one added)
// and its address, always one of:
//   street type written out or shortened (ST and STREET), a direction
//   added or dropped, an apartment or suite line added or dropped, the ZIP+4
//   added or dropped
// and, for some:
//   moved        (1 in 20) a new street address and postal code; two in three
//                of those keep their phone
//   phone        (1 in 5) no phone sent; (1 in 20) another phone sent
//   policy       (1 in 5) the transaction's policy number is the core of the
//                client's own policy number ("HO 5512038" has "5512038")
class LookalikeAgency {
public:
    struct Case {
        int transactionId = 0;
        int clientId = 0; // the right client; 0 for an insured the agency has never seen
        QString changes;  // the kinds applied, e.g. "typo+middle"
    };

    // Writes the clients, their policies and the transactions (known ones
    // first, then the new ones), in one transaction per thousand rows.
    // Throws DatabaseError.
    static QList<Case> fill(Connection &connection, int clients, int knownInsureds, int newInsureds, quint32 seed);
};

} // namespace al3
