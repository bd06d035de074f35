/*
 * Three benchmarks of maintenance commands share one harness. run parses --data, --small and
 * --large, calls a measuring function once for each size, and prints the comparison through
 * report. Each measuring function creates its own scratch database named by its size, bulk loads
 * rows through insertRows, runs analyze, and times only the command itself. The restore bench also
 * resets the peak resident size right before the command, so its memory figure covers the restore
 * and not the setup.
 */
#include "RepairBench.h"

#include "BenchDatabase.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "store/Connection.h"
#include "store/SqlLiterals.h"
#include "transfer/MaintenanceCommands.h"
#include "transfer/PolicyFileRestore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

using al3::Connection;

// data is the server address, empty for SQLite; small and large are the two row counts.
struct Sizes {
    QString data;
    int small = 0;
    int large = 0;
};

bool parse(const QStringList &args, Sizes &sizes)
{
    // Options are read in pairs, and an unknown option fails at once.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--data"))
            sizes.data = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--small"))
            sizes.small = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--large"))
            sizes.large = args.at(i + 1).toInt();
        else
            return false;
    }
    // An odd number of arguments fails, as does a size that toInt reads as 0 or below, including
    // unreadable text.
    return args.size() % 2 == 0 && sizes.small > 0 && sizes.large > 0;
}

// Inserts rows made by `row(i)` for i in [0, count) in multi-row statements, one transaction.
void insertRows(Connection &c, const QString &head, int count, const std::function<QString(int)> &row)
{
    al3::Transaction t(c);
    QStringList chunk;
    // Rows go out 500 to a statement, with the last statement taking the rest: 1,234 rows make
    // statements of 500, 500 and 234, all committed in one transaction.
    for (int i = 0; i < count; ++i) {
        chunk << row(i);
        if (chunk.size() == 500 || i == count - 1) {
            c.execute(head + chunk.join(QStringLiteral(", ")));
            chunk.clear();
        }
    }
    t.commit();
}

const QString TransactionHead = QStringLiteral(
    "insert into al3data\\al3transactions(transaction_id, message_address, \"type\", transaction_type, import_date, "
    "transaction_date, transaction_effective_date, assigned, \"current\", sync_flag, keyfield_search, naic, "
    "policy_number, policy_number_masked, company_insured_id, premium, assigned_to) values ");

QString transactionRow(int id, const QString &policy, const QString &insured, bool current)
{
    // %4 appears twice, so the policy fills both the policy number and its masked copy;
    // keyfield_search gets a quoted "Client <id>, Pat".
    return QStringLiteral("(%1, 'SENDER', 'P', 'RWL', {d '03/02/2026'}, {d '03/01/2026'}, {d '02/15/2026'}, false, "
                          "%2, false, %3, '11111', %4, %4, %5, 500, 0)")
        .arg(id)
        .arg(current ? QStringLiteral("true") : QStringLiteral("false"),
             al3::quoteSql(QStringLiteral("Client %1, Pat").arg(id)), al3::quoteSql(policy), al3::quoteSql(insured));
}

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The first word after the label is the peak in kB. The function returns 0 when the file or
    // the line is missing.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

void resetPeak()
{
    // Writing 5 to clear_refs asks the kernel to reset the peak resident size to the current one.
    // If the file cannot be opened, the peak covers the whole process.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// units is what a run counted: duplicate sets, rows read or groups, depending on the bench.
struct Measure {
    double seconds = 0;
    int units = 0;
    long peakKb = 0;
};

int report(const char *what, const char *unit, const Sizes &sizes, const Measure &small, const Measure &large,
           bool memory)
{
    QTextStream out(stdout);
    // qMax makes a run that counted no units divide by 1 instead of 0. For example, 2 s for 10,000
    // sets prints 200 us each.
    const double a = small.seconds / qMax(1, small.units);
    const double b = large.seconds / qMax(1, large.units);
    out << what << ": " << sizes.small << ": " << small.units << " " << unit << " in " << small.seconds << " s ("
        << a * 1e6 << " us each)\n";
    out << what << ": " << sizes.large << ": " << large.units << " " << unit << " in " << large.seconds << " s ("
        << b * 1e6 << " us each)\n";
    if (memory)
        out << "peak memory: " << small.peakKb << " kB vs " << large.peakKb << " kB, ratio "
            << double(large.peakKb) / qMax(1L, small.peakKb) << "\n";
    out << "per-" << unit << " time ratio large/small: " << b / a << "\n";
    return 0;
}

Measure dupesRun(const Sizes &sizes, int transactions)
{
    BenchDatabase db(sizes.data, QStringLiteral("al3bench_dupes_%1").arg(transactions));
    auto c = db.open();
    // A tenth of the rows repeat an earlier row's policy, date and type: a re-imported backlog.
    const int duplicates = transactions / 10;
    insertRows(*c, TransactionHead, transactions, [duplicates, transactions](int i) {
        const int policy = i < transactions - duplicates ? i : i - (transactions - duplicates);
        return transactionRow(i + 1, QStringLiteral("POL%1").arg(policy, 8, 10, QLatin1Char('0')),
                              QStringLiteral("INS%1").arg(policy), i < transactions - duplicates);
    });
    // Statistics are refreshed after the bulk load so the command runs against the real row
    // counts.
    c->execute(QStringLiteral("analyze"));
    al3::NullProgress progress;
    QElapsedTimer timer;
    timer.start();
    const al3::DupesOutcome out = al3::removeHistoryDupes(*c, progress);
    return Measure{timer.elapsed() / 1000.0, out.sets, 0};
}

Measure restoreRun(const Sizes &sizes, int policies)
{
    BenchDatabase db(sizes.data, QStringLiteral("al3bench_restore_%1").arg(policies));
    auto c = db.open();
    insertRows(*c,
               QStringLiteral("insert into cpolicy(id, groupid, policyno, al3id, periodend, active, company, "
                              "\"type\", premium) values "),
               policies, [](int i) {
                   // groupid cycles through 1 to 5,000, and policyno and al3id are both P plus the
                   // id.
                   return QStringLiteral("(%1, %2, 'P%1', 'P%1', {d '06/01/2026'}, true, 'Carrier', 'HO', 100)")
                       .arg(i + 1)
                       .arg(1 + i % 5000);
               });
    c->execute(QStringLiteral("analyze"));
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/oldpolicy.adt");
    {
        // The old policy file is a SQLite database opened under its own named connection, so the
        // default connection is left alone.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchold"));
        old.setDatabaseName(file);
        old.open();
        QSqlQuery q(old);
        q.exec(QStringLiteral("create table oldpolicy (id integer, AL3ID varchar(25), type varchar(30), premium "
                              "double, quotedpremium double, periodstart date, periodend date, active boolean, "
                              "termdate date, termreason varchar(100))"));
        old.transaction();
        q.prepare(QStringLiteral("insert into oldpolicy (id, AL3ID, type, premium, periodend, active, termreason) "
                                 "values (?, ?, 'AUTO', ?, '2030-01-01', 1, 'old reason')"));
        // Each live policy P1 to PN gets one old row with the same AL3ID but a different premium,
        // period end and termination reason, so every row has something to restore.
        for (int i = 0; i < policies; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(QStringLiteral("P%1").arg(i + 1));
            q.addBindValue(200.0 + i % 50);
            q.exec();
        }
        old.commit();
        old.close();
    }
    // Called only after the block has closed and its QSqlDatabase and QSqlQuery objects are gone,
    // which Qt requires before a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("benchold"));
    al3::RestoreFields fields;
    fields.premium = true;
    fields.period = true;
    fields.terminationReason = true;
    al3::NullProgress progress;
    // The reset comes just before the command, so the load and the writing of the old file do not
    // count in the peak.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const al3::RestoreOutcome out = al3::restorePoliciesFromFile(*c, file, fields, progress);
    return Measure{timer.elapsed() / 1000.0, out.read, peakKilobytes()};
}

Measure initialImportRun(const Sizes &sizes, int groups)
{
    BenchDatabase db(sizes.data, QStringLiteral("al3bench_initial_%1").arg(groups));
    auto c = db.open();
    c->execute(QStringLiteral("insert into naiccodes(naic_code, al3_company_name, kav_company_name) values "
                              "('11111', 'ACME', 'Acme Mutual')"));
    insertRows(*c, TransactionHead, groups, [](int i) {
        return transactionRow(i + 1, QStringLiteral("POL%1").arg(i), QStringLiteral("INS%1").arg(i), true);
    });
    c->execute(QStringLiteral("analyze"));
    al3::NullProgress progress;
    al3::TerminalPrompt prompt;
    QElapsedTimer timer;
    timer.start();
    const al3::InitialImportOutcome out = al3::initialImport(*c, prompt, progress, 1);
    return Measure{timer.elapsed() / 1000.0, out.groups, 0};
}

int run(const char *name, const QStringList &args, int small, int large, const char *unit, bool memory,
        const std::function<Measure(const Sizes &, int)> &measure)
{
    // The small size is measured before the large one, each in a fresh database.
    Sizes sizes{QString(), small, large};
    if (!parse(args, sizes)) {
        QTextStream(stderr) << "usage: al3bench " << name << " [--data <URI>] [--small N] [--large M]\n";
        return 2;
    }
    try {
        const Measure a = measure(sizes, sizes.small);
        const Measure b = measure(sizes, sizes.large);
        // report always returns 0, so a finished run exits 0; errors exit with 1 and bad options
        // with 2.
        return report(name, unit, sizes, a, b, memory);
    } catch (const std::exception &e) {
        QTextStream(stderr) << al3::errorMessage(e) << "\n";
        return 1;
    }
}

} // namespace

int runDupesBench(const QStringList &args)
{
    return run("dupes", args, 100000, 1000000, "set", false, dupesRun);
}

int runRestoreBench(const QStringList &args)
{
    return run("restore", args, 20000, 200000, "row", true, restoreRun);
}

int runInitialImportBench(const QStringList &args)
{
    return run("initial-import", args, 10000, 100000, "group", false, initialImportRun);
}
