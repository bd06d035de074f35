/*
 * Times the assignment step's lists at two sizes each: the waiting-transactions window, the client
 * picker and the full transaction view. Each command parses the shared Options, writes scratch
 * databases with insertRows, refreshes PostgreSQL statistics with analyze and times the work with
 * best, which keeps the fastest of the rounds. The assign-window and clients commands build one
 * database per size in a loop. full-view puts both transactions into one database sharing a single
 * element dictionary. Each prints per-size lines and then ratioLine's large/small ratios; any
 * DatabaseError ends the command with exit code 1.
 */
#include "StepTwoBench.h"

#include "BenchDatabase.h"

#include "assign/AssignList.h"
#include "assign/ClientDirectory.h"
#include "assign/FullTransactionView.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/SqlLiterals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using al3::Connection;

// Shared by the three commands; each parses into a fresh instance.
struct Options {
    QString serverUri;
    int rounds = 5;
};

// The command name only appears in the error and usage text. Every option needs a following value,
// and rounds below 1 are rejected.
bool parse(const QString &name, const QStringList &args, Options &options)
{
    for (int i = 0; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (ok && args[i] == QLatin1String("--data"))
            options.serverUri = args[++i];
        else if (ok && args[i] == QLatin1String("--rounds"))
            options.rounds = args[++i].toInt(&ok);
        else
            ok = false;
        if (!ok || options.rounds < 1) {
            QTextStream(stderr) << "al3bench " << name << ": unexpected argument " << args[i] << "\nusage: al3bench "
                                << name << " [--data <postgresql://host:port/db>] [--rounds R]\n";
            return false;
        }
    }
    return true;
}

// Inserts rows in statements of a thousand.
void insertRows(Connection &c, const QString &head, int count, const std::function<QString(int)> &row)
{
    // All batches share one transaction, committed only after the last statement; a count of 0
    // executes nothing and commits an empty transaction.
    al3::Transaction guard(c);
    // For example 2,500 rows go out as statements of 1,000, 1,000 and 500.
    for (int from = 0; from < count; from += 1000) {
        QStringList rows;
        for (int k = from; k < std::min(count, from + 1000); ++k)
            rows << row(k);
        c.execute(head + rows.join(QStringLiteral(", ")));
    }
    guard.commit();
}

// The best time in milliseconds of `rounds` runs of `work`.
double best(int rounds, const std::function<void()> &work)
{
    // -1 marks "no round yet", so the first round always sets it; parse guarantees at least one
    // round.
    double fastest = -1;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (fastest < 0 || ms < fastest)
            fastest = ms;
    }
    return fastest;
}

QString name(int k)
{
    // Spread over the alphabet, like the names of an agency's insureds.
    static const char *const stems[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Smith", "Moore", "Young"};
    // Since 7 and 8 share no factor, eight consecutive k use all eight stems: k = 0 gives Adams, k
    // = 1 Young, k = 2 Moore. The number is zero-padded to six digits, so k = 42 gives "Moore,
    // Client 000042".
    return QStringLiteral("%1, Client %2").arg(QLatin1String(stems[(k * 7) % 8])).arg(k, 6, 10, QLatin1Char('0'));
}

void analyze(const BenchDatabase &db, Connection &c)
{
    // Only PostgreSQL gets fresh planner statistics after the bulk insert; SQLite is left as
    // written.
    if (db.engine() == al3::Engine::Postgres)
        c.execute(QStringLiteral("analyze"));
}

QString dbName(const char *what, int size)
{
    // The process id keeps concurrent bench runs from sharing a database, and the size separates
    // the runs of one command.
    return QStringLiteral("al3bench_%1_%2_%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(size);
}

void ratioLine(QTextStream &out, const char *what, double small, double large)
{
    // The small time is floored at 0.001 ms so a zero reading cannot divide by zero.
    out << what << ": " << QString::number(small, 'f', 2) << " ms / " << QString::number(large, 'f', 2) << " ms, ratio "
        << QString::number(large / std::max(small, 0.001), 'f', 2) << "\n";
}

} // namespace

int runAssignWindowBench(const QStringList &args)
{
    Options options;
    if (!parse(QStringLiteral("assign-window"), args, options))
        return 2;
    QTextStream out(stdout);
    double open[2] = {}, page[2] = {}, rest[2] = {};
    const int sizes[2] = {20000, 200000};
    try {
        for (int s = 0; s < 2; ++s) {
            BenchDatabase db(options.serverUri, dbName("assignwindow", sizes[s]));
            auto c = db.open();
            // Every transaction refers to this one carrier and this one transaction-type code.
            c->execute(QStringLiteral("insert into naiccodes(naic_code, al3_company_name, kav_company_name) values "
                                      "('10001', 'Bench Mutual', '')"));
            c->execute(QStringLiteral("insert into al3data\\ddt(al3referenceid, al3codevalue, al3codedescription, "
                                      "kav_code) values ('CBPUR', 'RWL', 'Renewal', '')"));
            insertRows(*c,
                       QStringLiteral("insert into al3data\\al3transactions(transaction_id, message_address, line, "
                                      "\"type\", transaction_type, path_id, assigned, \"current\", keyfield_search, "
                                      "naic, policy_number) values "),
                       sizes[s], [](int k) {
                           // Transaction ids run 1..size, and keyfield_search holds the
                           // upper-cased name, quoted by quoteSql.
                           return QStringLiteral("(%1, 'MSG1', 'HOME', 'P', 'RWL', 1, false, true, %2, '10001', "
                                                 "'HX%1')")
                               .arg(k + 1)
                               .arg(al3::quoteSql(name(k).toUpper()));
                       });
            analyze(db, *c);
            const QString html = QStringLiteral(AL3_HTML_DIR);
            const QString page1 = html + QStringLiteral("/unassigned.html");
            // A new AssignList each round, so every round pays for opening the candidates, reading
            // ten rows and writing the page.
            open[s] = best(options.rounds, [&] {
                al3::AssignList list(html);
                list.openCandidates(*c, 1, false, false);
                list.loadRows(*c, 0, 10);
                list.refreshHTML(1, 10);
                list.produceUnassignedPage(page1);
            });
            // The rest of the list is read a part at a time while the window is idle.
            al3::AssignList list(html);
            // A separate list is opened once, and the part-wise reading below is timed on it
            // alone.
            list.openCandidates(*c, 1, false, false);
            QElapsedTimer reading;
            reading.start();
            int parts = 0;
            double longestPart = 0;
            // parts counts the readMoreCandidates calls until one reports that all are read; a
            // list already complete after opening gives zero parts.
            for (bool done = list.allCandidatesRead(); !done; ++parts) {
                QElapsedTimer part;
                part.start();
                done = list.readMoreCandidates(*c, 5000);
                longestPart = std::max(longestPart, double(part.nsecsElapsed()) / 1e6);
            }
            rest[s] = double(reading.nsecsElapsed()) / 1e6;
            out << "  " << sizes[s] << " candidates: the rest of the list read in " << parts << " parts, "
                << QString::number(rest[s], 'f', 2) << " ms, longest part " << QString::number(longestPart, 'f', 2)
                << " ms\n";
            // The page-change timing below relies on the list holding every candidate, so a short
            // list aborts the command.
            if (list.count() != sizes[s])
                throw al3::DatabaseError(QStringLiteral("%1 candidates listed of %2").arg(list.count()).arg(sizes[s]));
            int pageStart = 0;
            page[s] = best(options.rounds, [&] {
                // Each round jumps a seventh of the list ahead, wrapping before the last 50 rows:
                // at 20,000 the starts are 2,857, 5,714 and so on modulo 19,950.
                pageStart = (pageStart + sizes[s] / 7) % (sizes[s] - 50);
                // loadRows takes the zero-based start and its end, while refreshHTML gets the
                // one-based first row and the count.
                list.loadRows(*c, pageStart, pageStart + 50);
                list.refreshHTML(pageStart + 1, 50);
                list.produceUnassignedPage(page1);
            });
            out << "  " << sizes[s] << " candidates: first page " << QString::number(open[s], 'f', 2)
                << " ms, page change " << QString::number(page[s], 'f', 2) << " ms\n";
            out.flush();
        }
    } catch (const al3::DatabaseError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    ratioLine(out, "first page 20k/200k", open[0], open[1]);
    ratioLine(out, "page change 20k/200k", page[0], page[1]);
    return 0;
}

int runClientsBench(const QStringList &args)
{
    Options options;
    if (!parse(QStringLiteral("clients"), args, options))
        return 2;
    QTextStream out(stdout);
    double open[2] = {}, key[2] = {};
    const int sizes[2] = {10000, 100000};
    try {
        for (int s = 0; s < 2; ++s) {
            BenchDatabase db(options.serverUri, dbName("clients", sizes[s]));
            auto c = db.open();
            insertRows(*c,
                       QStringLiteral("insert into cinfo(id, groupid, keyfield, address1, city, state, zip) values "),
                       sizes[s], [](int k) {
                           return QStringLiteral("(%1, %1, %2, '1 Main St', 'Springfield', 'IL', '62701')")
                               .arg(k + 1)
                               .arg(al3::quoteSql(name(k)));
                       });
            analyze(db, *c);
            al3::ClientDirectory directory(*c);
            // Opening as the picker does: the client, the pages around it and its pane's row.
            const int target = sizes[s] * 2 / 3;
            open[s] = best(options.rounds, [&] {
                const auto client = directory.byId(target);
                directory.before(*client, 100);
                directory.after(client, 100);
                directory.record(client->id);
            });
            int letter = 0;
            key[s] = best(options.rounds, [&] {
                // The four prefixes rotate, so successive rounds land at different places in the
                // list.
                const QString prefix = QStringList{"SMI", "YOU", "DAV", "BAK"}[letter++ % 4];
                const auto found = directory.firstStartingWith(prefix);
                directory.before(*found, 100);
                directory.after(found, 100);
                directory.record(found->id);
            });
            out << "  " << sizes[s] << " clients: opening " << QString::number(open[s], 'f', 2) << " ms, keystroke "
                << QString::number(key[s], 'f', 2) << " ms\n";
            out.flush();
        }
    } catch (const al3::DatabaseError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    ratioLine(out, "opening 10k/100k", open[0], open[1]);
    ratioLine(out, "keystroke 10k/100k", key[0], key[1]);
    return 0;
}

int runFullViewBench(const QStringList &args)
{
    Options options;
    if (!parse(QStringLiteral("full-view"), args, options))
        return 2;
    QTextStream out(stdout);
    double render[2] = {};
    const int sizes[2] = {200, 2000};
    try {
        BenchDatabase db(options.serverUri, dbName("fullview", 0));
        auto c = db.open();
        // A dictionary of 40 groups of 12 elements, one of them repeating.
        insertRows(*c,
                   QStringLiteral("insert into al3data\\elements (al3group, element, referenceid, start, al3length, "
                                  "class, datatype, description) values "),
                   40 * 13, [](int k) {
                       // Thirteen rows per group: row 0 is the group's own entry and rows 1..12
                       // its elements.
                       const int g = k / 13, e = k % 13;
                       const QString code =
                           g == 0 ? QStringLiteral("5FOR") : QStringLiteral("5G%1").arg(g, 2, 10, QLatin1Char('0'));
                       return e == 0 ? QStringLiteral("(%1, 0, 'GROUP', 1, 4, '', 'AN', 'Group %2')")
                                           .arg(al3::quoteSql(code))
                                           .arg(g)
                                     : QStringLiteral("(%1, %2, 'E%2', %3, 8, 'CD', 'AN', 'Element %2')")
                                           .arg(al3::quoteSql(code))
                                           .arg(e)
                                           .arg(5 + (e - 1) * 8);
                   });
        c->execute(QStringLiteral("insert into naiccodes(naic_code, al3_company_name, kav_company_name) values "
                                  "('10001', 'Bench Mutual', '')"));
        // Carrier translations for V0..V199 only.
        insertRows(*c, QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) values "),
                   200, [](int k) { return QStringLiteral("('10001', 'V%1', 'C%1')").arg(k); });
        // Transaction 1 gets group ids 1..200 and transaction 2 gets 201..2,200.
        int firstGroupId = 1; // group ids are unique across transactions
        for (int s = 0; s < 2; ++s) {
            const int id = s + 1;
            c->execute(QStringLiteral("insert into al3data\\al3transactions(transaction_id, naic, \"current\", "
                                      "assigned) values (%1, '10001', true, false)")
                           .arg(id));
            insertRows(*c,
                       QStringLiteral("insert into al3data\\al3groups (transaction_id, group_id, \"group\", "
                                      "\"level\", al3_line) values "),
                       sizes[s], [id, firstGroupId](int k) {
                           // Group codes cycle through the 40 dictionary groups.
                           const int g = k % 40;
                           const QString code =
                               g == 0 ? QStringLiteral("5FOR") : QStringLiteral("5G%1").arg(g, 2, 10, QLatin1Char('0'));
                           QString line = code;
                           // Twelve 8-character values follow the code, matching the dictionary's
                           // element starts; values run V0..V299, so only part of them have a
                           // carrier translation.
                           for (int e = 0; e < 12; ++e)
                               line += QStringLiteral("V%1").arg((k + e) % 300).leftJustified(8);
                           return QStringLiteral("(%1, %2, %3, %4, %5)")
                               .arg(id)
                               .arg(firstGroupId + k)
                               .arg(al3::quoteSql(code))
                               .arg(1 + k % 4)
                               .arg(al3::quoteSql(line));
                       });
            firstGroupId += sizes[s];
        }
        analyze(db, *c);
        al3::FullTransactionView view(*c);
        al3::NullProgress progress;
        for (int s = 0; s < 2; ++s) {
            // Transaction ids 1 and 2 hold the 200 and 2,000 groups respectively.
            render[s] = best(options.rounds, [&] { view.showTransaction(s + 1, progress); });
            out << "  " << sizes[s] << " groups: " << QString::number(render[s], 'f', 2) << " ms\n";
        }
    } catch (const al3::DatabaseError &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    out << "statements per view: 3 (transaction, carrier translations, groups); the dictionary once per window\n";
    ratioLine(out, "render 200/2000 groups", render[0], render[1]);
    return 0;
}
