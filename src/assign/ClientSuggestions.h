#pragma once

#include "assign/ClientSuggestion.h"
#include "format/MatchKeys.h"
#include "store/ClientMatchIndex.h"

#include <QHash>
#include <QList>
#include <QString>

namespace al3 {

class Connection;

// Suggests existing clients for waiting transactions, so that staff find the
// right client instead of making a second one. Candidates come from the client
// index (ClientMatchIndex), never from reading the client list; each is then
// judged on the insured's name against its keyfield, the street number and
// postal code, the phones, and its policies whose number has the same core as
// the transaction's (MatchSubject::policyCore).
class ClientSuggestions {
public:
    static constexpr int MaxSuggestions = 3;

    explicit ClientSuggestions(Connection &connection);

    // Up to three suggestions for each of the transactions, best first; a
    // transaction without any has no entry. Nothing at all on a database
    // without the client index. Throws DatabaseError.
    QHash<int, QList<ClientSuggestion>> forTransactions(const QList<int> &transactionIds);
    QList<ClientSuggestion> forTransaction(int transactionId);

    // What is known of a candidate when it is judged.
    struct Evidence {
        double nameAlike = 0; // NameWords::similarity
        bool sameAddress = false;
        bool samePhone = false;
        QString policyNumber; // the client's policy whose number contains the transaction's core, or empty
    };
    // The suggestion's score and reason from the evidence, and whether the
    // evidence alone would be enough for confidence (a name much alike with
    // an address, phone or policy to back it, or two of those).
    static ClientSuggestion judge(const Evidence &evidence);
    // Best first, the weak ones dropped, three kept; only the first stays
    // confident, and only when the runner-up is well behind it.
    static QList<ClientSuggestion> rank(QList<ClientSuggestion> suggestions);

private:
    struct Insured {
        MatchSubject subject;
    };
    QHash<int, Insured> readInsureds(const QList<int> &transactionIds);
    // The heaviest candidates of the client index; the typo keys only when
    // the name as written met nobody.
    QList<ClientMatchIndex::Candidate> candidatesFor(const MatchSubject &insured);

    Connection &connection_;
    ClientMatchIndex index_;
};

} // namespace al3
