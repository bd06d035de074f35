/*
 * Times how fast the transaction report shows its first page, and how much memory writing the
 * whole report as a PDF adds, on a small and a large store. measure fills a scratch database
 * through fill and times the first page for four sets of criteria with bestMs. It then starts this
 * program again as report-pdf-probe, which is runReportPdfProbe, and reads the added peak in kB
 * from its output. runReportBench runs measure for both sizes and prints large/small ratios.
 */
#include "ReportBench.h"

#include "BenchDatabase.h"

#include "report/ReportExport.h"
#include "report/ReportPainter.h"
#include "report/ReportSource.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using al3::Engine;
using al3::ReportCriteria;
using al3::ReportCriterion;

const char *const Usage =
    "usage: al3bench report [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]\n"
    "  Without --data the bench runs on SQLite in a temporary folder. With a PostgreSQL\n"
    "  address it creates scratch databases on that server and drops them afterwards.\n";

// N transactions imported over five years in id order, across 40 carriers.
void fill(al3::Connection &c, int rows)
{
    const bool pg = c.engine() == Engine::Postgres;
    for (int n = 0; n < 40; ++n)
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name) values ('%1', 'Carrier %2')")
                      .arg(10000 + n)
                      .arg(n));
    // Filling a million rows with their indexes needs a larger page cache than
    // the connection's own, which is put back for the measurements.
    const int cacheSize = pg ? 0 : c.scalar(QStringLiteral("pragma al3data.cache_size")).toInt();
    // A negative cache_size in SQLite is in KiB, so -262144 is 256 MiB. The previous value, read
    // above, is put back after the load.
    if (!pg)
        c.execute(QStringLiteral("pragma al3data.cache_size = -262144"));
    // Integer division spreads the dates over 1,826 days from 2021-01-01: with 100,000 rows, row
    // 50,000 lands on day 913.
    const QString days = QStringLiteral("(i * 1826 / %1)").arg(rows);
    const QString date = pg ? QStringLiteral("date '2021-01-01' + %1::int").arg(days)
                            : QStringLiteral("date('2021-01-01', '+' || %1 || ' days')").arg(days);
    // Both branches yield the numbers 1 to rows: PostgreSQL through generate_series, SQLite
    // through a recursive CTE.
    const QString series = pg ? QStringLiteral("generate_series(cast(1 as bigint), %1) as g(i)").arg(rows)
                              : QStringLiteral("(with recursive n(i) as (select 1 union all select i + 1 from n "
                                               "where i < %1) select i from n)")
                                    .arg(rows);
    // Every third row is PCH and every even row is assigned. Carriers cycle over the 40 codes,
    // keyfield_search repeats every 5,000 rows, and the three dates are equal. The doubled percent
    // signs become modulo before arg puts the date into all three %1 places.
    c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, transaction_type, line, assigned, "
                             "active, naic, policy_number, keyfield_search, import_date, transaction_date, "
                             "transaction_effective_date) select i, case when i %% 3 = 0 then 'PCH' else 'NBS' end, "
                             "'AUTO', i %% 2 = 0, true, cast(10000 + i %% 40 as text), "
                             "'PN' || cast((i * 7919) %% 10000000 as text), 'Insured ' || cast(i %% 5000 as text), "
                             "%1, %1, %1 from %2")
                  .replace(QStringLiteral("%%"), QStringLiteral("%"))
                  .arg(date, series));
    if (pg) {
        // What autovacuum does soon after a bulk load, done at once.
        c.execute(QStringLiteral("analyze al3data\\al3transactions"));
        c.execute(QStringLiteral("analyze al3data\\al3transactions_policy_suffixes"));
    } else
        c.execute(QStringLiteral("pragma al3data.cache_size = %1").arg(cacheSize));
}

double bestMs(int rounds, const std::function<void()> &work)
{
    // Returns the fastest round in ms; the caller's checks ensure at least one round.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // VmHWM is in kB; -1 means the status could not be read.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Lets the peak resident size start again from the current one.
void resetPeak()
{
    // Writing 5 to clear_refs is how the kernel is asked for that reset.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The four first-page times are in ms; the PDF fields hold the added peak, the page count and the
// wall time.
struct Figures {
    double nothing = 0, dates = 0, policy = 0, rarePolicy = 0;
    qint64 pdfKb = 0;
    int pdfPages = 0;
    double pdfSeconds = 0;
};

Figures measure(const QString &serverUri, int rows, int rounds, QTextStream &out)
{
    // Process id and row count keep the small and large databases, and other runs on the same
    // server, apart.
    BenchDatabase db(serverUri,
                     QStringLiteral("al3bench_report_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows));
    auto connection = db.open();
    QElapsedTimer filling;
    filling.start();
    fill(*connection, rows);
    out << rows << " transactions stored in " << filling.elapsed() / 1000.0 << " s\n";
    out.flush();

    const al3::ReportLayout layout = al3::builtInReportLayout();
    // Dividing by 25.4 and multiplying by 96 turns a paper size in millimetres into pixels at 96
    // dpi; 3,780 dots per metre is that same resolution.
    QImage page((layout.paperSize() / 25.4 * 96).toSize(), QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    // Each round builds a fresh ReportSource, fetches only the rows that fit on page 0 and paints
    // them, so the time covers the query and the painting of one page.
    auto firstPage = [&](const ReportCriteria &criteria) {
        return bestMs(rounds, [&] {
            al3::ReportSource source(*connection, layout);
            source.setCriteria(criteria);
            const QList<al3::ReportRow> first = source.fetchRows(0, layout.rowsOnPage(0));
            QPainter painter(&page);
            al3::paintReportPage(painter, layout, {0, 2, QDateTime::currentDateTime()}, first);
        });
    };
    Figures f;
    f.nothing = firstPage({});
    ReportCriteria dates;
    dates.ticked = {ReportCriterion::DateImported};
    dates.importedFrom = QDate(2025, 12, 1); // the last month of five years
    dates.importedTo = QDate(2025, 12, 31);
    dates.sortOrder = {{ReportCriterion::DateImported, true}};
    f.dates = firstPage(dates);
    // Ticking a criterion adds it to the sort list, as the window does.
    ReportCriteria policy;
    policy.ticked = {ReportCriterion::PolicyNumber};
    // Matched as a part of the number, which many of the generated numbers can hold.
    policy.policyNumber = QStringLiteral("4321");
    policy.sortOrder = {{ReportCriterion::PolicyNumber, true}};
    f.policy = firstPage(policy);
    // A part that few numbers hold: every number is looked at.
    policy.policyNumber = QStringLiteral("PN99999");
    f.rarePolicy = firstPage(policy);

    // The PDF is written by a process of its own with a connection of its own,
    // as the program opens it, so that nothing this one allocated or freed
    // while filling and paging counts for or against it.
    QProcess probe;
    // The child's error output passes straight through, and only its standard output, the kB
    // figure, is read.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer pdf;
    pdf.start();
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("report-pdf-probe"), db.path(),
                 db.engine() == Engine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite")});
    // A child that does not finish or exits with a nonzero code aborts the whole bench.
    if (!probe.waitForFinished(-1) || probe.exitCode() != 0)
        throw al3::DatabaseError(QStringLiteral("The PDF could not be written."));
    f.pdfSeconds = pdf.elapsed() / 1000.0;
    // The value is at least 1, so the later ratio never divides by zero.
    f.pdfKb = std::max<qint64>(1, QString::fromLatin1(probe.readAllStandardOutput()).trimmed().toLongLong());
    f.pdfPages = layout.pageCount(rows);
    out << rows << ": first page " << QString::number(f.nothing, 'f', 2) << " ms, with a date range "
        << QString::number(f.dates, 'f', 2) << " ms, with a policy number part " << QString::number(f.policy, 'f', 2)
        << " ms (a rare part " << QString::number(f.rarePolicy, 'f', 2) << " ms); PDF of " << layout.pageCount(rows)
        << " pages in " << f.pdfSeconds << " s, peak memory added " << f.pdfKb << " kB\n";
    out.flush();
    return f;
}

} // namespace

int runReportPdfProbe(const QStringList &args)
{
    // Expects the database path and the engine name; any other count returns 2.
    if (args.size() != 2)
        return 2;
    try {
        const auto connection =
            al3::Connection::open(args[0], args[1] == QLatin1String("postgres") ? Engine::Postgres : Engine::Sqlite);
        const al3::ReportLayout layout = al3::builtInReportLayout();
        al3::ReportSource source(*connection, layout);
        QTemporaryDir folder;
        // The peak is reset and read right before the write, so the printed difference is what
        // writing the PDF added above the memory already in use.
        resetPeak();
        const qint64 before = peakKb();
        // No criteria are set, so the PDF covers every stored transaction.
        al3::writeReportPdf(folder.filePath(QStringLiteral("report.pdf")), source, layout, QDateTime::currentDateTime(),
                            {});
        QTextStream(stdout) << peakKb() - before << "\n";
    } catch (const al3::Error &e) {
        QTextStream(stderr) << "al3bench report-pdf-probe: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

int runReportBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int small = 100000, large = 1000000, rounds = 5;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        bool ok = i + 1 < args.size();
        if (ok && arg == QLatin1String("--data"))
            serverUri = args.at(++i);
        else if (ok && arg == QLatin1String("--small"))
            small = args.at(++i).toInt(&ok);
        else if (ok && arg == QLatin1String("--large"))
            large = args.at(++i).toInt(&ok);
        else if (ok && arg == QLatin1String("--rounds"))
            rounds = args.at(++i).toInt(&ok);
        else
            ok = false;
        // This check runs after each option, so the sizes must stay in order at every step. With
        // the default small of 100,000, "--large 5000 --small 1000" fails at --large, while
        // "--small 1000 --large 5000" works.
        if (!ok || small < 1 || large < small || rounds < 1) {
            err << "al3bench report: unexpected argument " << arg << "\n" << Usage;
            return 2;
        }
    }
    try {
        out << "transaction report on " << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << ", best of " << rounds
            << " rounds\n";
        const Figures s = measure(serverUri, small, rounds, out);
        const Figures l = measure(serverUri, large, rounds, out);
        out << "time to first page ratio, nothing ticked: " << QString::number(l.nothing / s.nothing, 'f', 2) << "\n";
        out << "time to first page ratio, date range: " << QString::number(l.dates / s.dates, 'f', 2) << "\n";
        out << "time to first page ratio, policy number part: " << QString::number(l.policy / s.policy, 'f', 2)
            << " (a rare part: " << QString::number(l.rarePolicy / s.rarePolicy, 'f', 2) << ")\n";
        // For bytes per further page, 2,000 kB for 1,000 pages and 12,000 kB for 10,000 pages give
        // 10,000 × 1024 / 9,000, about 1,137.8. The page difference is at least 1.
        out << "PDF peak memory ratio: " << QString::number(double(l.pdfKb) / double(s.pdfKb), 'f', 2) << " ("
            << QString::number(double(l.pdfKb - s.pdfKb) * 1024 / std::max(1, l.pdfPages - s.pdfPages), 'f', 1)
            << " bytes per further page)\n";
    } catch (const al3::Error &e) {
        err << "al3bench report: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
