#pragma once

#include "store/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace al3 {

class Connection;
class ProgressSink;

// The index that finds clients resembling an insured: every client row proper
// (id = groupid) stored under the keys of its name, address, phones and
// policy numbers (MatchKeys), looked up by key. Triggers on cinfo and cpolicy
// queue each client that is added, changed or removed, whoever writes it; the program brings the keys of
// the queued clients up to date (refreshQueued) before it looks anything up.
// Both engines keep it in two plain tables beside cinfo, so it needs no
// extension and gives the same answers everywhere.
class ClientMatchIndex {
public:
    explicit ClientMatchIndex(Connection &connection);

    // False on a database made before the index existed (init-db --existing makes it).
    bool available();

    // Rewrites the keys of up to maxClients queued clients (all when negative),
    // in parts that each commit on their own; a part that another workstation
    // has taken is left to it. Returns the number of clients done.
    int refreshQueued(int maxClients = -1, ProgressSink *progress = nullptr);
    // Clients still queued.
    int queuedCount();

    struct Candidate {
        int clientId = 0;
        int weight = 0; // name keys shared, plus 100 for each address, phone or policy key
    };
    // The clients that share most with these keys, at most `limit`, heaviest first.
    QList<Candidate> candidates(const QList<qint64> &keys, int limit);

    // The statements that make the index, its queue and the triggers.
    // besideExisting: on an agency's database, and queue every client there.
    static QStringList createStatements(Engine engine, bool besideExisting);
    // The key table's name among the program's own structures (ownStructureNames).
    static QString structureName(Engine engine);

private:
    QString keys() const;
    QString queue() const;

    Connection &connection_;
    int available_ = -1;
};

} // namespace al3
