/*
 * Builds two scratch databases that share the same candidate AL3 transactions but hold 20,000 or
 * 80,000 policies, and times the automatic assignment pass on each. runAssignBench reads the
 * options and constructs one SizeRun per size. Each SizeRun's constructor loads its database once.
 * Its round method first puts back what an earlier pass changed, then times
 * al3::autoUpdateKnownPolicies and keeps the lowest time per candidate. The load, reset and
 * candidate helpers all derive their rows from the same index arithmetic (policyValues, kindOf,
 * policyOf). That is why reset can rebuild exactly the policies that a pass rewrote.
 */
#include "AssignBench.h"

#include "BenchDatabase.h"

#include "assign/AssignmentEngine.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/SqlLiterals.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

using al3::Connection;
using al3::Engine;

// Printed after any argument error, together with the message naming the offending argument.
const char *const Usage = "usage: al3bench assign [--data <postgresql://host:port/db>] [--candidates N] [--rounds R]\n"
                          "  Without --data the bench runs on SQLite in a temporary folder. With a PostgreSQL\n"
                          "  address it creates scratch databases on that server and drops them afterwards.\n";

// Policies get groupid 1 + i % Clients, and cinfo receives exactly ids 1 to 5000, so every
// policy's group has a client row.
const int Clients = 5000;
// Chosen by i % 5, so policy 7 gets "CPP" and policy 10 gets "HO" again.
const char *const Prefixes[] = {"HO", "PA", "CPP", "BOP", "WC"};

// Policy i's eight-digit core number: a bijection of i, so no two policies
// share one and a core never appears inside another policy's number.
QString core(int i)
{
    // The multiplication is done in qint64 because i reaches 90,000 + 9,999 for unknown
    // candidates, and 99,999 × 48271 does not fit in an int. The result is zero-padded to eight
    // digits: i = 0 gives 01234567, and i = 1 gives 01282838.
    return QStringLiteral("%1").arg((qint64(i) * 48271 + 1234567) % 100000000, 8, 10, QLatin1Char('0'));
}
QString prefix(int i)
{
    // Only the first five indexes of Prefixes exist, hence the modulo.
    return QLatin1String(Prefixes[i % 5]);
}
QString dateSql(const QDate &d)
{
    // Dates are written in the {d 'MM/dd/yyyy'} form that every other statement in this bench
    // uses; 15 February 2026 becomes {d '02/15/2026'}.
    return QStringLiteral("{d '") + d.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("'}");
}

// Policy i (id i + 1): every other one already linked to an AL3 number.
QString policyValues(int i)
{
    // Even indexes get the prefix glued to the core, for example 'HO01234567' for i = 0; odd
    // indexes leave al3id null.
    const QString al3id = i % 2 == 0 ? al3::quoteSql(prefix(i) + core(i)) : QStringLiteral("null");
    // The values follow insertPolicies' column order. For i = 0 that is policyno 'HO-01234567-01',
    // a period end between 1 January and 31 December 2026, company 'Carrier 0' and premium 100.
    // Premiums stay within 100 to 999.
    return QStringLiteral("(%1, %2, %3, %4, %5, true, 'Carrier %6', 'HO', %7)")
        .arg(i + 1)
        .arg(1 + i % Clients)
        .arg(al3::quoteSql(prefix(i) + QLatin1Char('-') + core(i) + QStringLiteral("-01")), al3id,
             dateSql(QDate(2026, 1, 1).addDays(i % 365)))
        .arg(i % 7)
        .arg(100 + i % 900);
}

void insertPolicies(Connection &c, const QList<int> &indexes)
{
    // Rows go in as multi-row inserts of at most 1000 rows each. 20,000 policies take 20
    // statements, and a final batch may be shorter.
    for (qsizetype from = 0; from < indexes.size(); from += 1000) {
        QStringList rows;
        for (qsizetype k = from; k < std::min(indexes.size(), from + 1000); ++k)
            rows << policyValues(indexes.at(k));
        c.execute(QStringLiteral("insert into cpolicy(id, groupid, policyno, al3id, periodend, active, company, "
                                 "\"type\", premium) values ") +
                  rows.join(QStringLiteral(", ")));
    }
}

// How a candidate is meant to find its policy: by the policy's AL3 number, by the core of its
// policy number, or not at all.
enum class Kind { ByAl3id, ByPolicyno, Unknown };
Kind kindOf(int k)
{
    // By k % 10: the digits 0–3 give ByAl3id (40%), 4–6 give ByPolicyno (30%), and 7–9 give
    // Unknown (30%).
    return k % 10 < 4 ? Kind::ByAl3id : k % 10 < 7 ? Kind::ByPolicyno : Kind::Unknown;
}
// The policy a candidate belongs to, always among the first 20,000 (even: linked, odd: not).
int policyOf(int k)
{
    // k * 34 is even, so ByAl3id candidates land on linked policies and ByPolicyno ones (+1) land
    // on unlinked ones. The values of 34k mod 20000 repeat only every 10,000 k, so within the
    // allowed 10,000 candidates no two candidates share a policy. For example, k = 5 is ByPolicyno
    // and maps to 171.
    return (k * 34 + (kindOf(k) == Kind::ByPolicyno ? 1 : 0)) % 20000;
}

// Builds all candidate, group and client rows in memory, then sends each table's rows as a single
// insert statement.
void insertCandidates(Connection &c, int candidates)
{
    QStringList transactions, groups, clients;
    for (int k = 0; k < candidates; ++k) {
        const int p = policyOf(k);
        QString number, masked;
        switch (kindOf(k)) {
        // The number is exactly the policy's al3id. The masked form inserts a space after the
        // prefix, as in "HO 01234567".
        case Kind::ByAl3id:
            number = prefix(p) + core(p);
            masked = prefix(p) + QLatin1Char(' ') + core(p);
            break;
        case Kind::ByPolicyno:
            // Only the eight-digit core is given, which appears in the middle of the policy's
            // policyno, for example "PA-…-01".
            number = core(p);
            masked = prefix(p) + QLatin1Char(' ') + core(p);
            break;
        case Kind::Unknown:
            // Cores of indexes 90,000 and above belong to no policy, because policies use indexes
            // below 80,000 and core is a bijection.
            number = QStringLiteral("ZZ") + core(90000 + k);
            masked = QStringLiteral("ZZ ") + core(90000 + k);
            break;
        }
        // Every candidate starts unassigned (assigned false, assigned_to 0) and carries naic
        // 10001, the one naiccodes row. Its policy_number_raw repeats policy_number through the
        // reused %3. Premiums run from 250 to 749.
        transactions << QStringLiteral("(%1, 'MSG1', 'HOME', 'P', 'RWL', 1, 1, 1, {d '03/02/2026'}, {d '02/15/2026'}, "
                                       "{d '02/15/2026'}, false, true, true, false, %2, '10001', %3, %4, %3, 'HOME', "
                                       "%5, {d '02/15/2026'}, {d '02/15/2027'}, '', 0)")
                            .arg(k + 1)
                            .arg(al3::quoteSql(QStringLiteral("Insured %1, Ann ").arg(k, 4, 10, QLatin1Char('0'))),
                                 al3::quoteSql(number), al3::quoteSql(masked))
                            .arg(250 + k % 500);
        const QString street = QStringLiteral("%1 MAIN ST").arg(k % 97);
        // The al3_line is fixed width: the group tag and the street each fill 30 characters and a
        // blank 30 follows. The city therefore starts at offset 90 and "IL62701" at offset 109,
        // for 120 characters in all.
        groups << QStringLiteral("(%1, %2, '9BIS', %3)")
                      .arg(k + 1)
                      .arg(k + 1)
                      .arg(al3::quoteSql(QStringLiteral("9BIS").leftJustified(30) + street.leftJustified(30) +
                                         QString(30, QLatin1Char(' ')) +
                                         QStringLiteral("SPRINGFIELD").leftJustified(19) +
                                         QStringLiteral("IL62701    ")));
    }
    // One cinfo row per client id from 1 to 5000; the keyfield equals the id, and the street
    // number is id % 89.
    for (int id = 1; id <= Clients; ++id)
        clients << QStringLiteral("(%1, %1, 'Client %1', '%2 MAIN ST', '', 'SPRINGFIELD', 'IL', '62701')")
                       .arg(id)
                       .arg(id % 89);
    c.execute(QStringLiteral("insert into naiccodes(naic_code, al3_company_name, kav_company_name) values "
                             "('10001', 'Bench Mutual', 'Bench')"));
    c.execute(QStringLiteral("insert into al3data\\al3transactions(transaction_id, message_address, line, \"type\", "
                             "transaction_type, import_by, path_id, session_id, import_date, transaction_date, "
                             "transaction_effective_date, assigned, active, \"current\", sync_flag, keyfield_search, "
                             "naic, policy_number, policy_number_masked, policy_number_raw, lob_code, premium, "
                             "period_start_date, period_end_date, termination_reason, assigned_to) values ") +
              transactions.join(QStringLiteral(", ")));
    c.execute(QStringLiteral("insert into al3data\\al3groups(transaction_id, group_id, \"group\", al3_line) values ") +
              groups.join(QStringLiteral(", ")));
    c.execute(QStringLiteral("insert into cinfo(id, groupid, keyfield, address1, address2, city, state, zip) values ") +
              clients.join(QStringLiteral(", ")));
}

// Puts back what a pass changed: the candidates' flags and the policies they wrote.
void reset(Connection &c, int candidates)
{
    // Only ByAl3id and ByPolicyno candidates map to policies, so only those policies are deleted
    // and reinserted. Table ids are index + 1.
    QList<int> touched;
    QStringList ids;
    for (int k = 0; k < candidates; ++k) {
        if (kindOf(k) == Kind::Unknown)
            continue;
        touched << policyOf(k);
        ids << QString::number(policyOf(k) + 1);
    }
    // Deleting, reinserting and clearing the flags happen in one transaction, so the next pass
    // never sees half-restored data.
    al3::Transaction guard(c);
    c.execute(QStringLiteral("delete from cpolicy where id in (") + ids.join(QStringLiteral(", ")) + QLatin1Char(')'));
    // policyValues is deterministic, so this rebuilds exactly the rows that the load inserted.
    insertPolicies(c, touched);
    // This clears every candidate row, Unknown ones included.
    c.execute(QStringLiteral("update al3data\\al3transactions set assigned=false, assigned_to=0, sync_flag=false"));
    guard.commit();
}

// One policy table size: its database, loaded once, and the best time seen.
class SizeRun {
public:
    // The pid and the policy count make the database name unique per size and per process, so the
    // two runs and parallel benches do not collide. connection_ is declared after scratch_, so it
    // is destroyed first, and the connection closes before BenchDatabase drops the database.
    SizeRun(const QString &serverUri, int policies, int candidates, QTextStream &out)
        : scratch_(serverUri,
                   QStringLiteral("al3bench_assign_%1_%2").arg(QCoreApplication::applicationPid()).arg(policies)),
          policies_(policies), candidates_(candidates)
    {
        connection_ = scratch_.open();
        QElapsedTimer load;
        load.start();
        {
            // Policies and candidates load in one transaction; a failure throws DatabaseError
            // before the constructor finishes.
            al3::Transaction guard(*connection_);
            QList<int> all(policies);
            // Fills the list with indexes 0 to policies − 1.
            std::iota(all.begin(), all.end(), 0);
            insertPolicies(*connection_, all);
            insertCandidates(*connection_, candidates);
            guard.commit();
        }
        // Refreshes PostgreSQL's planner statistics after the bulk load, so the timed pass plans
        // against the real table sizes.
        if (scratch_.engine() == Engine::Postgres)
            connection_->execute(QStringLiteral("analyze"));
        out << "  " << policies << " policies: loaded in " << load.elapsed() << " ms\n";
    }

    // One pass; the state is put back first when an earlier pass changed it.
    void round(QTextStream &out)
    {
        // The first round uses the freshly loaded state. Later rounds reset before the timer
        // starts, so restoring is never timed.
        if (rounds_++ > 0)
            reset(*connection_, candidates_);
        al3::NullProgress progress;
        QElapsedTimer timer;
        timer.start();
        const al3::AutoUpdateResult result = al3::autoUpdateKnownPolicies(*connection_, progress, 1, false, false);
        // Converts nanoseconds to milliseconds per candidate; 2.5e9 ns for 1000 candidates gives
        // 2.500 ms. The std::max guards against a pass that finds no candidates.
        const double perCandidate = double(timer.nsecsElapsed()) / 1e6 / std::max(1, result.candidates);
        out << "  " << policies_ << " policies, round " << rounds_ << ": " << QString::number(perCandidate, 'f', 3)
            << " ms per candidate (" << result.assigned.size() << " of " << result.candidates << " assigned)\n";
        out.flush();
        // best_ is −1 until the first round, and round always replaces that value.
        if (best_ < 0 || perCandidate < best_)
            best_ = perCandidate;
    }

    double best() const { return best_; }

private:
    BenchDatabase scratch_;
    std::unique_ptr<Connection> connection_;
    int policies_;
    int candidates_;
    int rounds_ = 0;
    double best_ = -1;
};

} // namespace

// Returns 2 for bad arguments, 1 when the database throws, and 0 otherwise.
int runAssignBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int candidates = 1000;
    int rounds = 5;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // ok starts false when no value follows, so an option given last on the line is rejected.
        bool ok = i + 1 < args.size();
        if (ok && arg == QLatin1String("--data"))
            serverUri = args.at(++i);
        else if (ok && arg == QLatin1String("--candidates"))
            candidates = args.at(++i).toInt(&ok);
        else if (ok && arg == QLatin1String("--rounds"))
            rounds = args.at(++i).toInt(&ok);
        else
            ok = false;
        // Checked after every argument, so an out-of-range number is reported against the argument
        // that carried it. The 10,000 cap keeps policyOf collision-free.
        if (!ok || candidates < 1 || candidates > 10000 || rounds < 1) {
            err << "al3bench assign: unexpected argument " << arg << "\n" << Usage;
            return 2;
        }
    }
    if (!serverUri.isEmpty() && !serverUri.startsWith(QLatin1String("postgresql://")) &&
        !serverUri.startsWith(QLatin1String("postgres://"))) {
        err << "al3bench assign: --data takes a PostgreSQL address; SQLite runs in a temporary folder\n" << Usage;
        return 2;
    }

    try {
        out << "automatic assignment pass, " << candidates << " candidates, best of " << rounds << " rounds, on "
            << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << "\n";
        // Both sizes are loaded before any round runs. They are destroyed in reverse order, so
        // large's database is dropped first.
        SizeRun small(serverUri, 20000, candidates, out);
        SizeRun large(serverUri, 80000, candidates, out);
        // Rounds alternate between the sizes, so a busy spell of the machine
        // weighs on both alike; the best round of each size counts.
        for (int round = 0; round < rounds; ++round) {
            small.round(out);
            large.round(out);
        }
        out << "per-candidate time 20k: " << QString::number(small.best(), 'f', 3)
            << " ms, 80k: " << QString::number(large.best(), 'f', 3) << " ms\n";
        // A value of 1.00 would mean that four times the policies left the per-candidate time
        // unchanged.
        out << "per-candidate time ratio 80k/20k: " << QString::number(large.best() / small.best(), 'f', 2) << "\n";
    } catch (const al3::DatabaseError &e) {
        err << "al3bench assign: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
