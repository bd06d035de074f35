/*
 * Suggests existing clients for waiting transactions in three stages. readInsureds turns each
 * transaction's name, first 9BIS address and policy number into a MatchSubject. candidatesFor asks
 * the client index for the heaviest clients sharing its keys, and adds typo keys when no candidate
 * met the name. The candidates' rows and policies are then read in bulk and judged one by one,
 * judge scoring each from its Evidence and rank ordering and trimming a transaction's list.
 * forTransactions first lets the index catch up on a bounded number of queued clients, then works
 * in parts of TransactionsPerPart, so each "in (...)" list stays bounded.
 */
#include "assign/ClientSuggestions.h"

#include "assign/BoundQuery.h"
#include "assign/ClientFromTransaction.h"
#include "store/Connection.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace al3 {

namespace {

// Candidates judged per insured, besides those found by policy number.
constexpr int CandidatesPerInsured = 10;
constexpr int NameOnlyCandidates = 4;
// Clients whose keys are brought up to date before a look-up; the rest of a
// long queue (after the host system added many clients) follows with the next ones.
constexpr int RefreshPerLookup = 2000;
// Transactions read in one statement.
constexpr int TransactionsPerPart = 200;
// Below this a candidate is not worth showing.
constexpr int MinimumScore = 40;
// How far the runner-up must be behind a confident suggestion.
constexpr int ConfidentLead = 10;

// Of candidates heaviest first, those sharing an address, phone or policy
// and the first few that share only name words: a common name's namesakes
// cannot all be judged, and those beyond the first few could not be ranked
// apart by name alone anyway.
QList<ClientMatchIndex::Candidate> fewestWorthJudging(const QList<ClientMatchIndex::Candidate> &candidates)
{
    QList<ClientMatchIndex::Candidate> kept;
    int nameOnly = 0;
    for (const auto &c : candidates) {
        // A weight of 100 or more is always kept, up to the cap. A lighter one counts as
        // name-only, and only the first NameOnlyCandidates of those pass. Weights 340, 60, 50, 45,
        // 40, 30, 120 keep 340, the next four and 120, and skip 30.
        if (c.weight < 100 && ++nameOnly > NameOnlyCandidates)
            continue;
        kept << c;
        // The list stops at CandidatesPerInsured, so any heavier candidates further on are not
        // judged.
        if (kept.size() == CandidatesPerInsured)
            break;
    }
    return kept;
}

QString marks(qsizetype count)
{
    // One "?" per value, joined by commas, for an "in (...)" list: 3 gives "?,?,?".
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

QVariantList variants(const QList<int> &ids)
{
    QVariantList list;
    for (const int id : ids)
        list << id;
    return list;
}

} // namespace

ClientSuggestions::ClientSuggestions(Connection &connection) : connection_(connection), index_(connection) {}

ClientSuggestion ClientSuggestions::judge(const Evidence &e)
{
    ClientSuggestion s;
    // Name likeness gives up to 60 points, address 25, phone 20 and a policy sharing the core 40,
    // with the sum capped at 100. Name 0.9 with the same address gives 54 + 25 = 79; with address,
    // phone and policy it gives 139, stored as 100.
    const double score =
        60 * e.nameAlike + (e.sameAddress ? 25 : 0) + (e.samePhone ? 20 : 0) + (e.policyNumber.isEmpty() ? 0 : 40);
    s.score = std::min(100, int(std::lround(score)));
    const int backing = int(e.sameAddress) + int(e.samePhone) + int(!e.policyNumber.isEmpty());
    // With one backing, the name must be at least 85% alike; with two, 50% is enough. Name 0.6
    // with the address alone is not confident, while 0.6 with address and phone is.
    s.confident = (e.nameAlike >= 0.85 && backing >= 1) || (e.nameAlike >= 0.5 && backing >= 2);

    QStringList why;
    if (!e.policyNumber.isEmpty())
        why << QStringLiteral("has policy %1, which contains this number").arg(e.policyNumber);
    if (e.sameAddress)
        why << QStringLiteral("same postal code and street number");
    if (e.samePhone)
        why << QStringLiteral("phone matches");
    // The percent is floored, so 0.999 reads "name 99% alike" and only 1.0 reads "same name".
    const int percent = int(std::floor(e.nameAlike * 100));
    why << (percent >= 100 ? QStringLiteral("same name") : QStringLiteral("name %1% alike").arg(percent));
    s.reason = why.join(QStringLiteral("; "));
    return s;
}

QList<ClientSuggestion> ClientSuggestions::rank(QList<ClientSuggestion> suggestions)
{
    suggestions.erase(std::remove_if(suggestions.begin(), suggestions.end(),
                                     [](const ClientSuggestion &s) { return s.score < MinimumScore; }),
                      suggestions.end());
    // Equal scores are ordered by lower client id, so they always come out in the same order.
    std::stable_sort(suggestions.begin(), suggestions.end(), [](const ClientSuggestion &a, const ClientSuggestion &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.clientId < b.clientId;
    });
    if (suggestions.size() > MaxSuggestions)
        suggestions.resize(MaxSuggestions);
    // Only the first entry may stay confident: it must have been confident from judge and lead the
    // second by at least ConfidentLead. 90 against 82 loses confidence, 90 against 80 keeps it.
    for (int i = 1; i < suggestions.size(); ++i)
        suggestions[i].confident = false;
    if (suggestions.size() > 1 && suggestions[0].score - suggestions[1].score < ConfidentLead)
        suggestions[0].confident = false;
    return suggestions;
}

QHash<int, ClientSuggestions::Insured> ClientSuggestions::readInsureds(const QList<int> &transactionIds)
{
    // The maps are keyed by transaction id; an id that the first statement does not return gets no
    // Insured at all.
    QHash<int, QString> names, policies, addressLines;
    const QVariantList ids = variants(transactionIds);
    {
        QSqlQuery q = runBound(connection_,
                               QStringLiteral("select transaction_id, keyfield_search, policy_number from "
                                              "al3data\\al3transactions where transaction_id in (") +
                                   marks(ids.size()) + QLatin1Char(')'),
                               ids);
        while (q.next()) {
            names.insert(q.value(0).toInt(), q.value(1).toString());
            policies.insert(q.value(0).toInt(), q.value(2).toString());
        }
    }
    // The first 9BIS group of each, in file order. (Each statement is let go
    // before the next runs: PostgreSQL's driver releases it on the connection.)
    {
        QSqlQuery q = runBound(connection_,
                               QStringLiteral("select transaction_id, al3_line from al3data\\al3groups where "
                                              "\"group\"='9BIS' and transaction_id in (") +
                                   marks(ids.size()) + QStringLiteral(") order by transaction_id, group_id"),
                               ids);
        // Rows arrive ordered by transaction and group id, so the first one seen for a transaction
        // is its earliest 9BIS and later ones are ignored.
        while (q.next())
            if (!addressLines.contains(q.value(0).toInt()))
                addressLines.insert(q.value(0).toInt(), q.value(1).toString());
    }

    QHash<int, Insured> insureds;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // A transaction without a 9BIS row gets an empty string from value(), and its address is
        // read from that.
        const InsuredAddress a = InsuredAddress::fromRecord(addressLines.value(it.key()));
        Insured insured;
        insured.subject =
            MatchSubject::of(it.value(), a.address1, a.postalCode, {a.phone1, a.phone2}, {policies.value(it.key())});
        insureds.insert(it.key(), insured);
    }
    return insureds;
}

QList<ClientMatchIndex::Candidate> ClientSuggestions::candidatesFor(const MatchSubject &insured)
{
    QList<ClientMatchIndex::Candidate> found = index_.candidates(MatchKeys::forInsured(insured), CandidatesPerInsured);
    // A candidate counts as meeting the name when its weight is not a whole multiple of 100: 215
    // counts, 200 does not.
    const bool nameMet = std::any_of(found.cbegin(), found.cend(),
                                     [](const ClientMatchIndex::Candidate &c) { return c.weight % 100 > 0; });
    if (nameMet)
        return fewestWorthJudging(found);
    // No client has the name as written: a typo on either side, then.
    QHash<int, int> weights;
    // The plain and typo look-ups are summed per client, so a client found both ways outweighs one
    // found once.
    for (const auto &c : found)
        weights[c.clientId] += c.weight;
    for (const auto &c : index_.candidates(MatchKeys::typoKeysForInsured(insured), CandidatesPerInsured))
        weights[c.clientId] += c.weight;
    found.clear();
    for (auto it = weights.cbegin(); it != weights.cend(); ++it)
        found << ClientMatchIndex::Candidate{it.key(), it.value()};
    // The sum comes from a hash and so has no order; it is sorted heaviest first, with ids
    // breaking ties, which is the order fewestWorthJudging expects.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.weight != b.weight ? a.weight > b.weight : a.clientId < b.clientId;
    });
    return fewestWorthJudging(found);
}

QHash<int, QList<ClientSuggestion>> ClientSuggestions::forTransactions(const QList<int> &transactionIds)
{
    QHash<int, QList<ClientSuggestion>> result;
    // An empty list, or a database without the client index, gives nothing and runs no statement.
    if (transactionIds.isEmpty() || !index_.available())
        return result;
    // The refresh runs once per call, before any part, and covers at most RefreshPerLookup queued
    // clients.
    index_.refreshQueued(RefreshPerLookup);

    // 450 ids are read as parts of 200, 200 and 50.
    for (qsizetype from = 0; from < transactionIds.size(); from += TransactionsPerPart) {
        const QHash<int, Insured> insureds = readInsureds(transactionIds.mid(from, TransactionsPerPart));
        QHash<int, QList<int>> candidatesOf;
        QSet<int> clientIds;
        for (auto it = insureds.cbegin(); it != insureds.cend(); ++it) {
            QList<int> &mine = candidatesOf[it.key()];
            for (const auto &c : candidatesFor(it->subject)) {
                mine << c.clientId;
                clientIds.insert(c.clientId);
            }
        }
        if (clientIds.isEmpty())
            continue;

        // The candidates, client rows proper only, in one statement.
        struct Client {
            QString keyfield;
            MatchSubject subject;
        };
        QHash<int, Client> clients;
        const QVariantList ids = variants(clientIds.values());
        // The condition id=groupid keeps only client rows proper. A candidate id that is not one
        // is missing from clients and is skipped when judged.
        QSqlQuery q = runBound(connection_,
                               QStringLiteral("select id, keyfield, address1, zip, homephone, workphone1, workphone2, "
                                              "mobilephone, otherphone from cinfo where id=groupid and id in (") +
                                   marks(ids.size()) + QLatin1Char(')'),
                               ids);
        while (q.next()) {
            QStringList phones;
            // Columns 4 to 8 are the five phone columns of the select, in its order.
            for (int column = 4; column <= 8; ++column)
                phones << q.value(column).toString();
            // The name shown is the trimmed keyfield, while the subject is built from the keyfield
            // as stored.
            clients.insert(q.value(0).toInt(), Client{q.value(1).toString().trimmed(),
                                                      MatchSubject::of(q.value(1).toString(), q.value(2).toString(),
                                                                       q.value(3).toString(), phones)});
        }

        // Their policy numbers, for the policy that shares its core with the transaction's.
        QHash<int, QStringList> policies;
        {
            QSqlQuery p = runBound(connection_,
                                   QStringLiteral("select groupid, policyno from cpolicy where groupid in (") +
                                       marks(ids.size()) + QStringLiteral(") order by id"),
                                   ids);
            // Policies are ordered by id, so when several share the core, the one with the lowest
            // id is reported.
            while (p.next())
                policies[p.value(0).toInt()] << p.value(1).toString().trimmed();
        }

        for (auto it = candidatesOf.cbegin(); it != candidatesOf.cend(); ++it) {
            // candidatesOf holds an entry for every insured of the part; one without candidates
            // yields an empty list and no result.
            const MatchSubject &insured = insureds.value(it.key()).subject;
            QList<ClientSuggestion> list;
            for (const int id : it.value()) {
                const auto client = clients.constFind(id);
                if (client == clients.cend())
                    continue;
                Evidence e;
                e.nameAlike = insured.name.similarity(client->subject.name);
                e.sameAddress = insured.sameAddress(client->subject);
                e.samePhone = insured.samePhone(client->subject);
                // Only the first of the client's policies whose core is among the transaction's is
                // recorded.
                for (const QString &number : policies.value(id))
                    if (e.policyNumber.isEmpty() && insured.policies.contains(MatchSubject::policyCore(number)))
                        e.policyNumber = number;
                ClientSuggestion s = judge(e);
                s.clientId = id;
                s.name = client->keyfield;
                list << s;
            }
            list = rank(list);
            if (!list.isEmpty())
                result.insert(it.key(), list);
        }
    }
    return result;
}

QList<ClientSuggestion> ClientSuggestions::forTransaction(int transactionId)
{
    // An unknown transaction, or one without suggestions, gives an empty list.
    return forTransactions({transactionId}).value(transactionId);
}

} // namespace al3
