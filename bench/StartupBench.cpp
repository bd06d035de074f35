/*
 * Measures how long the data module takes to start, and the memory that costs, against an empty
 * host database and a filled one. runStartupBench parses the options and builds two SizeRun
 * objects. Each fills its scratch database when asked and writes a Program folder whose Data.INI
 * points at that database. The bench then alternates their rounds. Each round relaunches this
 * executable as "startup-probe" on that folder; runStartupProbe times the data module's create and
 * prints microseconds and peak kB, which the round parses. SizeRun keeps every round's time and
 * the lowest peak, from which the medians, peaks and ratios are printed.
 */
#include "StartupBench.h"

#include "BenchDatabase.h"

#include "base/Prompt.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

using al3::Connection;
using al3::Engine;

const char *const Usage =
    "usage: al3bench startup [--data <postgresql://host:port/db>] [--clients N] [--policies M] [--rounds R]\n"
    "  Without --data the bench runs on SQLite in a temporary folder. With a PostgreSQL\n"
    "  address it creates scratch databases on that server and drops them afterwards.\n";

// Peak resident memory of this process in kB (0 where it cannot be read).
qint64 peakKilobytes()
{
#ifdef Q_OS_UNIX
    // Zero-initialised so a failed call leaves nothing read.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return usage.ru_maxrss; // kB on Linux
#endif
    return 0;
}

// N rows numbered 1..N, for filling a table in one statement on either engine.
QString numbers(int n)
{
    // Prefix of a statement that selects from n(i); because the anchor row "select 1" always
    // exists, it yields at least one row even when n is below 1, so callers guard the empty case
    // themselves.
    return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(n);
}

// One database and an installation whose Data.INI points at it.
class SizeRun {
public:
    // Filling happens here in the constructor, so by the time a SizeRun exists its database holds
    // exactly the asked rows or construction has thrown.
    SizeRun(const QString &serverUri, const QString &name, int clients, int policies, QTextStream &out)
        : scratch_(serverUri, name), clients_(clients), policies_(policies)
    {
        // The empty run passes 0 and 0 and skips filling entirely, leaving the host tables as the
        // scratch database created them.
        if (clients > 0 || policies > 0) {
            const auto c = scratch_.open();
            out << "filling " << clients << " clients and " << policies << " policies...\n";
            out.flush();
            al3::Transaction t(*c);
            // Client ids and group ids both run 1..clients, so each client is its own group.
            c->execute(numbers(clients) +
                       QStringLiteral("insert into cinfo (id, groupid, keyfield, lastname, firstname, address1, city, "
                                      "state, zip, active) select i, i, 'CLIENT ' || i, 'CLIENT', 'NAME ' || i, "
                                      "i || ' MAIN STREET', 'SPRINGFIELD', 'IL', '62701', true from n"));
            // Policies are spread over the client groups by i modulo clients: with 150,000
            // clients, policy 1 gets group 2, policy 149,999 group 150,000 and policy 150,000
            // group 1; std::max keeps the modulus at least 1.
            c->execute(numbers(policies) +
                       QStringLiteral("insert into cpolicy (id, groupid, policyno, company, \"type\", active, "
                                      "premium) select i, 1 + i % %1, 'PA-' || (10000000 + i) || '-01', "
                                      "'Carrier ' || (i % 7), 'PA', true, 100 + i % 900 from n")
                           .arg(std::max(clients, 1)));
            t.commit();
            // Counting after the commit catches a host database that already held rows, which
            // would otherwise skew the loaded figures.
            const int haveClients = c->scalar(QStringLiteral("select count(*) from cinfo")).toInt();
            const int havePolicies = c->scalar(QStringLiteral("select count(*) from cpolicy")).toInt();
            if (haveClients != clients || havePolicies != policies)
                throw al3::DatabaseError(QStringLiteral("The host database holds %1 clients and %2 policies.")
                                             .arg(haveClients)
                                             .arg(havePolicies));
        }
        QDir(folder_.path()).mkpath(QStringLiteral("Program"));
        program_ = folder_.filePath(QStringLiteral("Program"));
        QFile ini(program_ + QStringLiteral("/Data.INI"));
        if (!ini.open(QIODevice::WriteOnly))
            throw al3::DatabaseError(QStringLiteral("Cannot write ") + ini.fileName());
        // CONTYPE is written as 1 for SQLite and 0 for any other engine, and DATA takes the
        // scratch database's path.
        ini.write(QStringLiteral("[SERVER]\nCONTYPE=%1\n[PATHS]\nDATA=%2\n")
                      .arg(scratch_.engine() == Engine::Sqlite ? 1 : 0)
                      .arg(scratch_.path())
                      .toUtf8());
    }

    // One start-up in a fresh process.
    void round(QTextStream &out)
    {
        QProcess probe;
        // The probe runs as a separate process so each start-up begins with nothing cached in this
        // process and its peak memory is its own.
        probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("startup-probe"), program_});
        // The probe gets up to ten minutes; a timeout, crash or non-zero exit aborts the whole
        // bench with the probe's stderr as the message.
        if (!probe.waitForFinished(600000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            throw al3::DatabaseError(QStringLiteral("The start-up probe failed: ") +
                                     QString::fromUtf8(probe.readAllStandardError()));
        // The probe prints "<microseconds> <peak kB>" with no newline; for example "48213 61440"
        // gives 48.2 ms and 60 MB.
        const QStringList figures = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char(' '));
        const double ms = figures.value(0).toLongLong() / 1000.0;
        const qint64 kb = figures.value(1).trimmed().toLongLong();
        times_.push_back(ms);
        leastKb_ = std::min(leastKb_, kb);
        out << "  " << clients_ << " clients, " << policies_ << " policies: " << QString::number(ms, 'f', 1)
            << " ms, peak " << kb / 1024.0 << " MB\n";
        out.flush();
    }
    // The median round: a start-up takes tens of milliseconds, in which a busy
    // server or machine weighs more than in the best round.
    double medianMs() const
    {
        std::vector<double> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        // With an even count this takes the upper of the two middle values, for example the 9th of
        // 16; with no rounds it returns 0.
        return sorted.empty() ? 0 : sorted.at(sorted.size() / 2);
    }
    qint64 leastKb() const { return leastKb_; }

private:
    BenchDatabase scratch_;
    QTemporaryDir folder_;
    QString program_;
    int clients_;
    int policies_;
    std::vector<double> times_;
    // Starts at the largest value so the first round's peak always replaces it.
    qint64 leastKb_ = std::numeric_limits<qint64>::max();
};

} // namespace

int runStartupProbe(const QStringList &args)
{
    // Exactly one argument, the Program folder, is accepted; anything else exits with 2.
    if (args.size() != 1)
        return 2;
    al3::TerminalPrompt prompt;
    QElapsedTimer timer;
    // The timer starts before the Database is constructed, so the figure covers construction as
    // well as dataModuleCreate.
    timer.start();
    al3::Database dbs(prompt);
    try {
        dbs.dataModuleCreate(args.first());
    } catch (const al3::Error &e) {
        QTextStream(stderr) << e.message() << "\n";
        return 1;
    }
    const qint64 us = timer.nsecsElapsed() / 1000;
    QTextStream(stdout) << us << ' ' << peakKilobytes();
    return 0;
}

int runStartupBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int clients = 150000;
    int policies = 200000;
    int rounds = 15;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Every option takes a value, so a flag in last place fails here.
        bool ok = i + 1 < args.size();
        if (ok && arg == QLatin1String("--data"))
            serverUri = args.at(++i);
        else if (ok && arg == QLatin1String("--clients"))
            clients = args.at(++i).toInt(&ok);
        else if (ok && arg == QLatin1String("--policies"))
            policies = args.at(++i).toInt(&ok);
        else if (ok && arg == QLatin1String("--rounds"))
            rounds = args.at(++i).toInt(&ok);
        else
            ok = false;
        // Checked after every argument, so a bad value is reported with that argument; policies
        // may be 0, clients and rounds must be at least 1.
        if (!ok || clients < 1 || policies < 0 || rounds < 1) {
            err << "al3bench startup: unexpected argument " << arg << "\n" << Usage;
            return 2;
        }
    }
    if (!serverUri.isEmpty() && !serverUri.startsWith(QLatin1String("postgresql://")) &&
        !serverUri.startsWith(QLatin1String("postgres://"))) {
        err << "al3bench startup: --data takes a PostgreSQL address; SQLite runs in a temporary folder\n" << Usage;
        return 2;
    }

    try {
        out << "start-up of the data module, median of " << rounds << " rounds, on "
            << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << "\n";
        // Both runs are built, and so filled, before any round is timed.
        SizeRun empty(serverUri, QStringLiteral("al3bench_startup_empty"), 0, 0, out);
        SizeRun loaded(serverUri, QStringLiteral("al3bench_startup_loaded"), clients, policies, out);
        // Rounds alternate between the sizes, so a busy spell of the machine
        // weighs on both alike.
        for (int round = 0; round < rounds; ++round) {
            empty.round(out);
            loaded.round(out);
        }
        out << "start-up time empty: " << QString::number(empty.medianMs(), 'f', 1)
            << " ms, loaded: " << QString::number(loaded.medianMs(), 'f', 1) << " ms\n";
        out << "peak memory empty: " << empty.leastKb() / 1024.0 << " MB, loaded: " << loaded.leastKb() / 1024.0
            << " MB\n";
        // The empty run is the baseline in both ratios.
        out << "start-up time ratio loaded/empty: " << QString::number(loaded.medianMs() / empty.medianMs(), 'f', 2)
            << "\n";
        out << "peak memory ratio loaded/empty: "
            << QString::number(double(loaded.leastKb()) / double(empty.leastKb()), 'f', 2) << "\n";
    } catch (const al3::Error &e) {
        err << "al3bench startup: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
