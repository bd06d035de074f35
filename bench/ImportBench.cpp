/*
 * Writes sample AL3 download files and compares importing them against inserting the very rows the
 * import produces at the engine's raw speed. For the raw side, buildRows turns the files into one
 * ImportBatch without timing. rawSqlite or rawPostgres then times only the inserts; importFiles
 * times the real import file by file. measure repeats both sides in fresh scratch databases and
 * keeps the best wall and processor times. report prints the rates and the import/raw ratios, and
 * --compare-engines repeats everything on SQLite.
 */
#include "ImportBench.h"

#include "BenchDatabase.h"

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/AL3Decompression.h"
#include "import/AL3TransferMethods.h"
#include "import/ImportBatchBuilder.h"
#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/PostgresImportStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

using al3::Connection;
using al3::Engine;
using al3::ImportBatch;

const char *const Usage =
    "usage: al3bench import [--data <postgresql://host:port/db>] [--compare-engines] [--transactions N]\n"
    "                       [--per-file M] [--rounds R]\n"
    "  Writes sample downloads of N transactions (10000), at most M a file (50), and compares the import\n"
    "  with inserting the same rows at the engine's raw speed; the best of R rounds (3) counts.\n"
    "  Without --data the bench runs on SQLite in temporary folders. With a PostgreSQL\n"
    "  address it creates scratch databases on that server and drops them afterwards; the raw side\n"
    "  is then COPY of the same rows. --compare-engines (with --data) imports the same files on SQLite\n"
    "  too and prints both times.\n";

// Processor time of this process so far (user and system), in seconds: unlike
// the clock it does not count time spent waiting for other programs.
double cpuSeconds()
{
    // User and system times are added together; 1 s 500000 µs of user time plus 250000 µs of
    // system time gives 1.75.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 0; // seconds on the clock
    double cpu = 0;  // processor seconds
};

QString scratchName(const QString &what)
{
    // Yields names such as al3bench_raw_<pid>, so scratch databases from concurrent benches do not
    // clash.
    return QStringLiteral("al3bench_%1_%2").arg(what).arg(QCoreApplication::applicationPid());
}

// The rows the import makes of the files, numbered from 1, built without timing.
ImportBatch buildRows(Connection &c, const QStringList &files, const al3::ImportOptions &options)
{
    ImportBatch all;
    for (const QString &file : files) {
        al3::ImportBatchBuilder builder(c, file, options);
        const QStringList lines = al3::readDownloadLines(file);
        ImportBatch batch;
        for (int i = 0; i < int(lines.size()); ++i)
            builder.add(lines.at(i), i + 1, batch);
        // Group indexes are local to their file's batch and are shifted by the transactions
        // already merged. If the first file gave 50 transactions, the second file's group with
        // index 3 becomes 53.
        const int offset = int(all.transactions.size());
        for (auto &t : batch.transactions)
            all.transactions.push_back(std::move(t));
        for (auto &g : batch.groups) {
            g.transactionIndex += offset;
            all.groups.push_back(std::move(g));
        }
    }
    // Ids are renumbered from 1 across all files, since every raw round inserts into an empty
    // database. Each group then takes its transaction's new id through transactionIndex.
    for (std::size_t i = 0; i < all.transactions.size(); ++i)
        all.transactions[i].transactionId = int(i) + 1;
    for (std::size_t i = 0; i < all.groups.size(); ++i) {
        all.groups[i].groupId = int(i) + 1;
        all.groups[i].transactionId = all.transactions[all.groups[i].transactionIndex].transactionId;
    }
    return all;
}

void check(sqlite3 *db, int rc)
{
    // DONE and ROW are also normal results of sqlite3_step, so only other codes throw.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw al3::DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// The engine's own limit: the same rows through sqlite3_prepare_v2/bind/step,
// one prepared statement per table, 50,000 rows per transaction. Every value
// is converted to its bound form before the clock starts.
Timing rawSqlite(Connection &c, const ImportBatch &rows)
{
    using Value = std::optional<QByteArray>; // text; nullopt is null
    // Absent fields, invalid dates and empty amounts become SQL null; dates are bound as ISO text
    // such as 2024-06-03.
    const auto text = [](bool present, const QString &s) { return present ? Value(s.toUtf8()) : std::nullopt; };
    const auto date = [](const QDate &d) {
        return d.isValid() ? Value(d.toString(Qt::ISODate).toUtf8()) : std::nullopt;
    };
    const auto amount = [](const QString &s) { return s.isEmpty() ? Value() : Value(s.toUtf8()); };
    // Order matters: entries 0–3 bind to parameters 2–5, and entries 4–25 bind to parameters 9–30
    // through the offset of 5 in the loop below.
    std::vector<std::vector<Value>> transactionValues;
    for (const auto &t : rows.transactions)
        transactionValues.push_back({text(true, t.messageAddress),
                                     text(true, t.line),
                                     text(true, t.type),
                                     text(true, t.transactionType),
                                     date(t.importDate),
                                     date(t.transactionDate),
                                     date(t.effectiveDate),
                                     text(true, t.al3Line),
                                     text(t.hasInsured, t.keyfieldSearch),
                                     text(t.hasInsured, t.companyInsuredId),
                                     text(t.hasInsured, t.agencyInsuredId),
                                     text(t.hasSpecialId, t.specialId),
                                     text(t.hasPolicy, t.naic),
                                     text(t.hasPolicy, t.policyNumber),
                                     text(t.hasPolicy, t.policyNumberMasked),
                                     text(t.hasPolicy, t.policyNumberRaw),
                                     text(t.hasPolicy, t.lobCode),
                                     text(t.hasPolicy, t.lobSubcode),
                                     amount(t.premium),
                                     amount(t.premiumQuoted),
                                     amount(t.premiumCommission),
                                     text(t.hasPolicy, t.npn),
                                     date(t.originDate),
                                     date(t.periodStartDate),
                                     date(t.periodEndDate),
                                     text(t.hasTermination, t.terminationReason)});
    // The six texts bind to the group parameters 3, 4, 5, 8, 9 and 12.
    std::vector<std::array<QByteArray, 6>> groupTexts;
    for (const auto &g : rows.groups)
        groupTexts.push_back({g.messageAddress.toUtf8(), g.group.toUtf8(), g.table().toUtf8(), g.parentGroup().toUtf8(),
                              g.parentTable().toUtf8(), g.al3Line.toUtf8()});

    sqlite3 *db = c.sqliteHandle();
    // The program's own connection settings, applied again so the raw side
    // is measured under them even if the handle came from elsewhere.
    for (const QString &setting : Connection::sqliteSettings())
        check(db, sqlite3_exec(db, setting.toUtf8().constData(), nullptr, nullptr, nullptr));
    // Each statement is prepared once and then reset and rebound for every row.
    sqlite3_stmt *insertTransaction = nullptr;
    sqlite3_stmt *insertGroup = nullptr;
    check(db, sqlite3_prepare_v2(
                  db,
                  "insert into al3data.al3transactions (transaction_id, message_address, line, \"type\", "
                  "transaction_type, import_by, path_id, session_id, import_date, transaction_date, "
                  "transaction_effective_date, al3_line, keyfield_search, company_insured_id, agency_insured_id, "
                  "special_id, naic, policy_number, policy_number_masked, policy_number_raw, lob_code, lob_subcode, "
                  "premium, premium_quoted, premium_commission, npn, origin_date, period_start_date, period_end_date, "
                  "termination_reason, assigned, active, \"current\", sync_flag) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                  "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, "
                  "?28, ?29, ?30, 0, 1, ?31, 0)",
                  -1, &insertTransaction, nullptr));
    check(db, sqlite3_prepare_v2(db,
                                 "insert into al3data.al3groups (transaction_id, group_id, message_address, "
                                 "\"group\", \"table\", level, iteration, parent_group, parent_table, parent_level, "
                                 "parent_iteration, al3_line) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                                 "?12)",
                                 -1, &insertGroup, nullptr));
    // Both clocks start only after the values are converted and the statements prepared.
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    int inTransaction = 0;
    // A transaction opens before the first row and commits after every 50,000 rows, counting
    // transactions and groups together. 120,000 rows commit at 50,000 and 100,000, and the last
    // 20,000 commit after the loop.
    auto step = [&](sqlite3_stmt *s) {
        if (inTransaction == 0)
            check(db, sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr));
        check(db, sqlite3_step(s));
        sqlite3_reset(s);
        if (++inTransaction == 50000) {
            check(db, sqlite3_exec(db, "commit", nullptr, nullptr, nullptr));
            inTransaction = 0;
        }
    };
    // SQLITE_STATIC makes SQLite use the buffers without copying them. That works because
    // transactionValues and groupTexts outlive every step in this function.
    const auto bind = [](sqlite3_stmt *s, int i, const Value &v) {
        if (v)
            sqlite3_bind_text(s, i, v->constData(), int(v->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(s, i);
    };
    // g moves forward together with the transactions, so groups must be ordered by
    // transactionIndex. A group that falls behind its transaction would never be inserted.
    std::size_t g = 0;
    for (std::size_t i = 0; i < rows.transactions.size(); ++i) {
        const auto &t = rows.transactions[i];
        const auto &v = transactionValues[i];
        sqlite3_bind_int(insertTransaction, 1, t.transactionId);
        for (int k = 0; k < 4; ++k)
            bind(insertTransaction, 2 + k, v[std::size_t(k)]);
        sqlite3_bind_int(insertTransaction, 6, t.importBy);
        sqlite3_bind_int(insertTransaction, 7, t.pathId);
        sqlite3_bind_int(insertTransaction, 8, t.sessionId);
        for (int k = 4; k < 26; ++k)
            bind(insertTransaction, 5 + k, v[std::size_t(k)]);
        sqlite3_bind_int(insertTransaction, 31, t.current ? 1 : 0);
        step(insertTransaction);
        // Each transaction's groups are inserted right after it, as the import would insert them.
        for (; g < rows.groups.size() && rows.groups[g].transactionIndex == int(i); ++g) {
            const auto &r = rows.groups[g];
            const auto &y = groupTexts[g];
            sqlite3_bind_int(insertGroup, 1, r.transactionId);
            sqlite3_bind_int(insertGroup, 2, r.groupId);
            sqlite3_bind_text(insertGroup, 3, y[0].constData(), int(y[0].size()), SQLITE_STATIC);
            sqlite3_bind_text(insertGroup, 4, y[1].constData(), int(y[1].size()), SQLITE_STATIC);
            sqlite3_bind_text(insertGroup, 5, y[2].constData(), int(y[2].size()), SQLITE_STATIC);
            sqlite3_bind_int(insertGroup, 6, r.level);
            sqlite3_bind_int(insertGroup, 7, r.iteration);
            sqlite3_bind_text(insertGroup, 8, y[3].constData(), int(y[3].size()), SQLITE_STATIC);
            sqlite3_bind_text(insertGroup, 9, y[4].constData(), int(y[4].size()), SQLITE_STATIC);
            sqlite3_bind_int(insertGroup, 10, r.parentLevel);
            sqlite3_bind_int(insertGroup, 11, r.parentIteration);
            sqlite3_bind_text(insertGroup, 12, y[5].constData(), int(y[5].size()), SQLITE_STATIC);
            step(insertGroup);
        }
    }
    // Commits the final partial batch, if any rows are still open.
    if (inTransaction > 0)
        check(db, sqlite3_exec(db, "commit", nullptr, nullptr, nullptr));
    const Timing timing{clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
    sqlite3_finalize(insertTransaction);
    sqlite3_finalize(insertGroup);
    return timing;
}

// On a server the limit is the server's own bulk path: the same rows through
// COPY in one transaction, their text made before the clock starts.
Timing rawPostgres(Connection &c, const ImportBatch &rows)
{
    using al3::PostgresImportStore;
    // The COPY text for both tables is built before the clock starts, so only the transfer is
    // timed.
    QByteArray transactionText;
    QByteArray groupText;
    PostgresImportStore::appendCopyRows(transactionText, rows.transactions);
    PostgresImportStore::appendCopyRows(groupText, rows.groups);
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // Both COPYs share one transaction, matching the SQLite side's inserts in that commit time is
    // included.
    al3::Transaction transaction(c);
    PostgresImportStore::copyRows(c, PostgresImportStore::TransactionCopy, transactionText);
    PostgresImportStore::copyRows(c, PostgresImportStore::GroupCopy, groupText);
    transaction.commit();
    return {clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}

Timing importFiles(Connection &c, const QStringList &files, const al3::ImportOptions &options, int &groups)
{
    al3::NullProgress progress;
    al3::TerminalPrompt prompt;
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // groups is an output: it is cleared here and then summed from each file's import result.
    groups = 0;
    for (const QString &file : files)
        groups += al3::importDownloadFile(c, file, options, progress, prompt).groups;
    return {clock.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}

struct Figures {
    Timing raw;
    Timing import;
    std::size_t rawTransactions = 0;
    // The raw counts come from the built batch, while groups comes from the import itself. report
    // compares rates built from these two counts.
    std::size_t rawGroups = 0;
    int groups = 0;
};

// The raw insert and the import of the files on one engine (SQLite when
// serverUri is empty), each `rounds` times into a fresh database; the best
// time counts, which keeps other work on the machine out of the figures.
Figures measure(const QString &serverUri, const al3::SampleDownloadWriter &writer, const QStringList &files,
                const al3::ImportOptions &options, int rounds)
{
    Figures f;
    // The first round sets the values, and later rounds keep the minimum. Wall and processor time
    // are kept separately and may come from different rounds.
    const auto best = [](Timing &kept, const Timing &t, int round) {
        kept.wall = round == 0 ? t.wall : std::min(kept.wall, t.wall);
        kept.cpu = round == 0 ? t.cpu : std::min(kept.cpu, t.cpu);
    };
    for (int round = 0; round < rounds; ++round) {
        {
            // The inner scope drops the raw database before the import database is created, so
            // only one scratch database exists at a time. Both get the same carrier rows.
            BenchDatabase scratch(serverUri, scratchName(QStringLiteral("raw")));
            const auto c = scratch.open();
            addSampleCarriers(*c, writer.carriers());
            const ImportBatch rows = buildRows(*c, files, options);
            best(f.raw, c->engine() == Engine::Sqlite ? rawSqlite(*c, rows) : rawPostgres(*c, rows), round);
            // Overwritten each round with the same counts, because the files and options do not
            // change.
            f.rawTransactions = rows.transactions.size();
            f.rawGroups = rows.groups.size();
        }
        BenchDatabase scratch(serverUri, scratchName(QStringLiteral("import")));
        const auto c = scratch.open();
        addSampleCarriers(*c, writer.carriers());
        best(f.import, importFiles(*c, files, options, f.groups), round);
    }
    return f;
}

void report(QTextStream &out, const QString &serverUri, const Figures &f, int transactions)
{
    // Rows per second counts transactions plus groups. 10,000 transactions and 90,000 groups in 2
    // s give 45000 groups/s and 50000 rows/s.
    const auto line = [&out](const char *what, std::size_t t, std::size_t g, const Timing &timing) {
        out << QStringLiteral("%1: %2 transactions, %3 groups in %4 s (processor %5 s): %6 groups/s (%7 rows/s)\n")
                   .arg(QLatin1String(what))
                   .arg(t)
                   .arg(g)
                   .arg(timing.wall, 0, 'f', 3)
                   .arg(timing.cpu, 0, 'f', 3)
                   .arg(double(g) / timing.wall, 0, 'f', 0)
                   .arg(double(t + g) / timing.wall, 0, 'f', 0);
    };
    out << "engine: " << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << "\n";
    if (serverUri.isEmpty())
        out << "connection settings (import and raw insert): "
            << Connection::sqliteSettings().join(QStringLiteral("; ")) << "\n";
    line(serverUri.isEmpty() ? "raw insert" : "raw COPY", f.rawTransactions, f.rawGroups, f.raw);
    // The import line reports the requested transaction count, not a count taken from the
    // database.
    line("import", std::size_t(transactions), std::size_t(f.groups), f.import);
    // Compares groups per processor second; import at 22,500 against raw at 90,000 prints 0.25.
    // Values below 1 mean the import is slower than the raw insert.
    out << QStringLiteral("processor-time ratio: %1\n")
               .arg((double(f.groups) / f.import.cpu) / (double(f.rawGroups) / f.raw.cpu), 0, 'f', 2);
    out << QStringLiteral("import/raw ratio: %1\n")
               .arg((double(f.groups) / f.import.wall) / (double(f.rawGroups) / f.raw.wall), 0, 'f', 2);
    out.flush();
}

} // namespace

int runImportBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    bool compareEngines = false;
    int transactions = 10000;
    int rounds = 3;
    int perFile = 50;
    for (int i = 0; i < args.size(); ++i) {
        // Value options need a following argument; otherwise the argument falls through to the
        // usage branch.
        if (args.at(i) == QLatin1String("--data") && i + 1 < args.size()) {
            serverUri = args.at(++i);
        } else if (args.at(i) == QLatin1String("--compare-engines")) {
            compareEngines = true;
        } else if (args.at(i) == QLatin1String("--transactions") && i + 1 < args.size()) {
            // toInt returns 0 for unreadable text, and the positive-value check below then rejects
            // it.
            transactions = args.at(++i).toInt();
        } else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = args.at(++i).toInt();
        } else if (args.at(i) == QLatin1String("--per-file") && i + 1 < args.size()) {
            perFile = args.at(++i).toInt();
        } else {
            err << Usage;
            return 2;
        }
    }
    // --compare-engines needs --data, because it contrasts the server run with SQLite.
    if (transactions <= 0 || rounds <= 0 || perFile <= 0 || (compareEngines && serverUri.isEmpty())) {
        err << Usage;
        return 2;
    }
    try {
        al3::SampleDownloadOptions sample;
        sample.transactions = transactions;
        sample.maxTransactionsPerFile = perFile;
        sample.carriers = 4;
        const al3::SampleDownloadWriter writer(sample);
        QTemporaryDir downloads;
        // The files live in downloads, which is removed when the try block ends, after all
        // measurements.
        const QStringList files = writer.writeTo(downloads.path());
        // Normalised once beforehand, as the import would leave them, so both sides read the same files.
        al3::NullProgress progress;
        for (const QString &file : files)
            al3::decompressDownloadFile(file, progress);
        out << "sample downloads: " << files.size() << " files, " << transactions << " transactions; best of " << rounds
            << " rounds\n";
        out.flush();

        al3::ImportOptions options;
        // A fixed session id and import date give both sides and every round identical rows.
        options.sessionId = 1;
        options.importDate = QDateTime(QDate(2024, 6, 3), QTime(9, 0));

        const Figures figures = measure(serverUri, writer, files, options, rounds);
        report(out, serverUri, figures, transactions);
        if (compareEngines) {
            const Figures sqlite = measure(QString(), writer, files, options, rounds);
            report(out, QString(), sqlite, transactions);
            // The ratio divides PostgreSQL's best import wall time by SQLite's, so a value above 1
            // means PostgreSQL was slower.
            out << QStringLiteral("import time: PostgreSQL %1 s, SQLite %2 s; PostgreSQL/SQLite ratio: %3\n")
                       .arg(figures.import.wall, 0, 'f', 3)
                       .arg(sqlite.import.wall, 0, 'f', 3)
                       .arg(figures.import.wall / sqlite.import.wall, 0, 'f', 2);
        }
    } catch (const al3::DatabaseError &e) {
        err << "al3bench import: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "al3bench import: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
