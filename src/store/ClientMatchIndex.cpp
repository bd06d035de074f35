/*
 * Keeps a table of match keys per client, built from client columns and policy numbers, and finds
 * the clients that share the most keys with a given set. Triggers from createStatements put a
 * client's id on a queue table whenever its key columns or its policies change. refreshQueued
 * takes ids off the queue in parts and rebuilds their keys through MatchKeys, with each part in
 * its own transaction. candidates reads only the key table, so it reflects clients as of their
 * last refresh.
 */
#include "store/ClientMatchIndex.h"

#include "base/ProgressSink.h"
#include "format/MatchKeys.h"
#include "store/Connection.h"
#include "store/PreparedStatement.h"

#include <QHash>

#include <algorithm>

namespace al3 {

namespace {

// Clients taken from the queue in one part, and key rows in one insert.
constexpr int ClientsPerPart = 500;
// Each key row binds two values, so one insert carries up to 800 parameters.
constexpr int KeysPerInsert = 400;

// The client columns that the keys are made of; a change to one of them queues the client.
const QString KeyColumns =
    QStringLiteral("id, groupid, keyfield, address1, zip, homephone, workphone1, workphone2, mobilephone, otherphone");

// Builds comma-separated placeholders: a count of 3 gives ?,?,?.
QString marks(qsizetype count)
{
    QStringList list(count, QStringLiteral("?"));
    return list.join(QLatin1Char(','));
}

} // namespace

ClientMatchIndex::ClientMatchIndex(Connection &connection) : connection_(connection) {}

// SQLite keeps the index beside cinfo in the host's file, since its triggers
// can only reach tables of their own database; PostgreSQL in the program's schema.
QString ClientMatchIndex::keys() const
{
    return connection_.engine() == Engine::Postgres ? QStringLiteral("al3data\\cinfo_match_keys")
                                                    : QStringLiteral("cinfo_match_keys");
}

QString ClientMatchIndex::queue() const
{
    return connection_.engine() == Engine::Postgres ? QStringLiteral("al3data\\cinfo_match_queue")
                                                    : QStringLiteral("cinfo_match_queue");
}

// Gives the key table's name in schema.table form, as the create statements write it.
QString ClientMatchIndex::structureName(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("al3data.cinfo_match_keys") : QStringLiteral("cinfo_match_keys");
}

// The answer is looked up once and cached in available_, which stays negative until the first
// call.
bool ClientMatchIndex::available()
{
    if (available_ < 0) {
        const QString sql =
            connection_.engine() == Engine::Postgres
                ? QStringLiteral("select count(*) from information_schema.tables where table_schema = 'al3data' and "
                                 "table_name = 'cinfo_match_keys'")
                : QStringLiteral("select count(*) from main.sqlite_master where type = 'table' and name = "
                                 "'cinfo_match_keys'");
        available_ = connection_.scalar(sql).toInt() > 0 ? 1 : 0;
    }
    return available_ == 1;
}

int ClientMatchIndex::queuedCount()
{
    return connection_.scalar(QStringLiteral("select count(*) from ") + queue()).toInt();
}

// Works until the queue is empty or maxClients are done; a negative maxClients means no limit. The
// count returned includes queued ids that turned out to be missing or contact rows.
int ClientMatchIndex::refreshQueued(int maxClients, ProgressSink *progress)
{
    // The range is the queue length at the start, so ids queued during the run can push the
    // position past it.
    if (progress)
        progress->setRange(0, queuedCount());
    int done = 0;
    while (maxClients < 0 || done < maxClients) {
        // With maxClients 1200, the parts are 500, 500 and 200.
        const int part = maxClients < 0 ? ClientsPerPart : std::min(ClientsPerPart, maxClients - done);
        Transaction transaction(connection_);
        // Taking the clients off the queue claims them: of two workstations
        // the second finds them gone and leaves them.
        PreparedStatement take(connection_, QStringLiteral("delete from ") + queue() +
                                                QStringLiteral(" where client_id in (select client_id from ") +
                                                queue() + QStringLiteral(" order by client_id limit ") +
                                                QString::number(part) + QStringLiteral(") returning client_id"));
        take.run();
        QVariantList ids;
        while (take.next())
            ids << take.value(0).toInt();
        take.finish();
        // An empty queue ends the loop, and committing closes the transaction opened for this
        // part.
        if (ids.isEmpty()) {
            transaction.commit();
            break;
        }
        // Old keys are deleted first. A client whose columns no longer give a key loses it, and a
        // deleted client ends up with no keys.
        PreparedStatement(connection_, QStringLiteral("delete from ") + keys() +
                                           QStringLiteral(" where client_id in (") + marks(ids.size()) +
                                           QLatin1Char(')'))
            .run(ids);
        // Collects policy numbers under the owning client's id, taken from cpolicy.groupid.
        QHash<int, QStringList> policies;
        {
            PreparedStatement numbers(connection_,
                                      QStringLiteral("select groupid, policyno from cpolicy where groupid in (") +
                                          marks(ids.size()) + QLatin1Char(')'));
            numbers.run(ids);
            while (numbers.next())
                policies[numbers.value(0).toInt()] << numbers.value(1).toString();
        }
        PreparedStatement clients(connection_, QStringLiteral("select ") + KeyColumns +
                                                   QStringLiteral(" from cinfo where id in (") + marks(ids.size()) +
                                                   QLatin1Char(')'));
        clients.run(ids);
        QVariantList rows;
        while (clients.next()) {
            const int id = clients.value(0).toInt();
            // Only rows whose groupid equals their own id are indexed; a null groupid is skipped
            // as well.
            if (clients.value(1).isNull() || clients.value(1).toInt() != id)
                continue; // a contact of another client, not a client row proper
            QStringList phones;
            // Columns 5 through 9 of KeyColumns are the five phone columns.
            for (int column = 5; column <= 9; ++column)
                phones << clients.value(column).toString();
            const MatchSubject subject = MatchSubject::of(clients.value(2).toString(), clients.value(3).toString(),
                                                          clients.value(4).toString(), phones, policies.value(id));
            // Rows alternate key and client id, matching the (?,?) pairs of the insert below.
            for (const qint64 key : MatchKeys::forClient(subject))
                rows << key << id;
        }
        // Keys are inserted 400 at a time. "on conflict do nothing" drops a pair that is already
        // present.
        for (qsizetype from = 0; from < rows.size(); from += 2 * KeysPerInsert) {
            const QVariantList chunk = rows.mid(from, 2 * KeysPerInsert);
            QStringList values(chunk.size() / 2, QStringLiteral("(?,?)"));
            PreparedStatement(connection_, QStringLiteral("insert into ") + keys() +
                                               QStringLiteral(" (match_key, client_id) values ") +
                                               values.join(QLatin1Char(',')) +
                                               QStringLiteral(" on conflict do nothing"))
                .run(chunk);
        }
        transaction.commit();
        done += int(ids.size());
        if (progress)
            progress->setPosition(done);
    }
    return done;
}

// Scores each client by the keys it shares with the list. A key divisible by 4 adds 1 and any
// other key adds 100, so a client holding keys 8 and 13 scores 101. Results are best first, ties
// go to the lower id, and there are at most limit rows. An empty list or a limit of zero or less
// returns nothing without a query.
QList<ClientMatchIndex::Candidate> ClientMatchIndex::candidates(const QList<qint64> &matchKeys, int limit)
{
    QList<Candidate> found;
    if (matchKeys.isEmpty() || limit <= 0)
        return found;
    QVariantList values;
    values.reserve(matchKeys.size());
    for (const qint64 key : matchKeys)
        values << key;
    PreparedStatement select(connection_,
                             QStringLiteral("select client_id, sum(case when match_key % 4 = 0 then 1 else 100 end) as "
                                            "weight from ") +
                                 keys() + QStringLiteral(" where match_key in (") + marks(values.size()) +
                                 QStringLiteral(") group by client_id order by weight desc, client_id limit ") +
                                 QString::number(limit));
    select.run(values);
    while (select.next())
        found << Candidate{select.value(0).toInt(), select.value(1).toInt()};
    return found;
}

// Returns the statements that create the key and queue tables, the client index and the queue
// triggers for one engine. With besideExisting, table and index creates skip objects already
// present. Every client row with id = groupid and no keys yet is then queued, so a refresh can
// build the index over an existing database.
QStringList ClientMatchIndex::createStatements(Engine engine, bool besideExisting)
{
    const QString ifMissing = besideExisting ? QStringLiteral("if not exists ") : QString();
    const QString &columns = KeyColumns;
    QStringList out;
    if (engine == Engine::Postgres) {
        out << QStringLiteral("create table %1al3data.cinfo_match_keys (match_key bigint not null, client_id integer "
                              "not null, primary key (match_key, client_id))")
                   .arg(ifMissing);
        out << QStringLiteral("create index %1cinfo_match_keys_client on al3data.cinfo_match_keys (client_id)")
                   .arg(ifMissing);
        out << QStringLiteral("create table %1al3data.cinfo_match_queue (client_id integer primary key)")
                   .arg(ifMissing);
        // Queues the old id on update and delete and the new id on insert and update, so a client
        // whose id changes is refreshed under both.
        out << QStringLiteral(
            "create or replace function al3data.cinfo_match_enqueue() returns trigger language plpgsql as $$ begin "
            "if tg_op <> 'INSERT' then if old.id is not null then insert into al3data.cinfo_match_queue(client_id) "
            "values (old.id) on conflict do nothing; end if; end if; "
            "if tg_op <> 'DELETE' then if new.id is not null then insert into al3data.cinfo_match_queue(client_id) "
            "values (new.id) on conflict do nothing; end if; end if; "
            "return null; end $$");
        // Existing PostgreSQL triggers are dropped first because the create trigger statements
        // here carry no "if not exists".
        if (besideExisting) {
            out << QStringLiteral("drop trigger if exists cinfo_match_enqueue on cinfo");
            out << QStringLiteral("drop trigger if exists cinfo_match_change on cinfo");
            // Queues only clients that have no keys yet; ids already waiting are left as they are.
            out << QStringLiteral("insert into al3data.cinfo_match_queue(client_id) select id from cinfo where id is "
                                  "not null and id = groupid and not exists (select 1 from al3data.cinfo_match_keys "
                                  "k where k.client_id = cinfo.id) on conflict do nothing");
        }
        // A client's policy numbers are among its keys.
        out << QStringLiteral(
            "create or replace function al3data.cpolicy_match_enqueue() returns trigger language plpgsql as $$ begin "
            "if tg_op <> 'INSERT' then if old.groupid is not null then insert into al3data.cinfo_match_queue("
            "client_id) values (old.groupid) on conflict do nothing; end if; end if; "
            "if tg_op <> 'DELETE' then if new.groupid is not null then insert into al3data.cinfo_match_queue("
            "client_id) values (new.groupid) on conflict do nothing; end if; end if; "
            "return null; end $$");
        if (besideExisting) {
            out << QStringLiteral("drop trigger if exists cpolicy_match_enqueue on cpolicy");
            out << QStringLiteral("drop trigger if exists cpolicy_match_change on cpolicy");
        }
        // The triggers are created after both functions exist. The cpolicy update trigger fires
        // only when groupid or policyno changes.
        out << QStringLiteral("create trigger cpolicy_match_enqueue after insert or delete on cpolicy for each row "
                              "execute function al3data.cpolicy_match_enqueue()");
        out << QStringLiteral("create trigger cpolicy_match_change after update of groupid, policyno on cpolicy for "
                              "each row execute function al3data.cpolicy_match_enqueue()");
        out << QStringLiteral("create trigger cinfo_match_enqueue after insert or delete on cinfo for each row "
                              "execute function al3data.cinfo_match_enqueue()");
        // %1 is KeyColumns, so only changes to columns that feed the keys queue the client.
        out << QStringLiteral("create trigger cinfo_match_change after update of %1 on cinfo for each row execute "
                              "function al3data.cinfo_match_enqueue()")
                   .arg(columns);
        return out;
    }
    // In SQLite an integer column holds 64-bit values, so match_key keeps the same range as
    // bigint. The table has no rowid because the primary key covers both columns.
    out << QStringLiteral("create table %1cinfo_match_keys (match_key integer not null, client_id integer not null, "
                          "primary key (match_key, client_id)) without rowid")
               .arg(ifMissing);
    out << QStringLiteral("create index %1cinfo_match_keys_client on cinfo_match_keys (client_id)").arg(ifMissing);
    out << QStringLiteral("create table %1cinfo_match_queue (client_id integer primary key)").arg(ifMissing);
    // SQLite uses one trigger per event, each with its own when clause for null ids.
    out << QStringLiteral("create trigger %1cinfo_match_insert after insert on cinfo when new.id is not null begin "
                          "insert or ignore into cinfo_match_queue(client_id) values (new.id); end")
               .arg(ifMissing);
    out << QStringLiteral("create trigger %1cinfo_match_delete after delete on cinfo when old.id is not null begin "
                          "insert or ignore into cinfo_match_queue(client_id) values (old.id); end")
               .arg(ifMissing);
    // An update queues both the old and the new id, as the PostgreSQL function does.
    out << QStringLiteral("create trigger %1cinfo_match_update after update of %2 on cinfo begin "
                          "insert or ignore into cinfo_match_queue(client_id) select old.id where old.id is not null; "
                          "insert or ignore into cinfo_match_queue(client_id) select new.id where new.id is not null; "
                          "end")
               .arg(ifMissing, columns);
    out << QStringLiteral("create trigger %1cpolicy_match_insert after insert on cpolicy when new.groupid is not null "
                          "begin insert or ignore into cinfo_match_queue(client_id) values (new.groupid); end")
               .arg(ifMissing);
    out << QStringLiteral("create trigger %1cpolicy_match_delete after delete on cpolicy when old.groupid is not null "
                          "begin insert or ignore into cinfo_match_queue(client_id) values (old.groupid); end")
               .arg(ifMissing);
    out << QStringLiteral("create trigger %1cpolicy_match_update after update of groupid, policyno on cpolicy begin "
                          "insert or ignore into cinfo_match_queue(client_id) select old.groupid where old.groupid is "
                          "not null; insert or ignore into cinfo_match_queue(client_id) select new.groupid where "
                          "new.groupid is not null; end")
               .arg(ifMissing);
    // In SQLite the backfill comes after the triggers have been created.
    if (besideExisting)
        out << QStringLiteral("insert or ignore into cinfo_match_queue(client_id) select id from cinfo where id is not "
                              "null and id = groupid and not exists (select 1 from cinfo_match_keys k where "
                              "k.client_id = cinfo.id)");
    return out;
}

} // namespace al3
