/*
 * Times the whole transfer run against a plain session import, each on its own scratch database.
 * runTransferBench reads the options and writes one set of small sample downloads, keeping the
 * first M files. Each round then times transferRun on the first N files and on all M, and
 * adminImport on all M. Each measurement copies the files into a temporary folder and times only
 * the work itself. The fastest figures of each kind are printed as milliseconds per file, with two
 * ratios against stated goals. Any failure is thrown as an exception and ends the bench with
 * status 1.
 */
#include "TransferBench.h"

#include "BenchDatabase.h"
#include "QuietPrompt.h"

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "import/AL3TransferMethods.h"
#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "transfer/SessionImport.h"
#include "transfer/TransferRun.h"
#include "transfer/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Printed for an unknown option, an option given without its value, or numbers outside the
// accepted ranges.
const char *const Usage =
    "usage: al3bench transfer [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]\n"
    "  Transfers N (200) and M (2000) small sample downloads with the whole transfer run (archive,\n"
    "  import, delete, summary rows, automatic pass) and prints the time per file of each and their\n"
    "  ratio, then the large run against importing the same files as al3admin import does.\n"
    "  Without --data the bench runs on SQLite in temporary folders; with a PostgreSQL address it\n"
    "  creates scratch databases on that server and drops them afterwards.\n";

// Unique to this process and this kind of measurement, e.g. "al3bench_transfer_run_4321" for
// process 4321, so benches running at the same time on one server use different databases.
QString scratchName(const QString &what)
{
    return QStringLiteral("al3bench_transfer_%1_%2").arg(what).arg(QCoreApplication::applicationPid());
}

// Fresh copies of the files in a folder of their own: every measurement deletes or rewrites them.
QStringList copyFiles(const QStringList &files, const QString &folder)
{
    QDir().mkpath(folder);
    QStringList copies;
    for (const QString &file : files) {
        const QString copy = QDir(folder).filePath(QFileInfo(file).fileName());
        // An earlier copy is removed first because QFile::copy does not overwrite an existing file
        // and would fail.
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            throw std::runtime_error("cannot copy the sample downloads");
        copies << copy;
    }
    return copies;
}

// One measurement: the seconds of the timed part only, the files handled and the transactions
// imported; the per-file figures and both ratios are derived from these.
struct Figures {
    double seconds = 0;
    int files = 0;
    int transactions = 0;
};

Figures transferRun(const QString &serverUri, const al3::SampleDownloadWriter &writer, const QStringList &files)
{
    // Each call opens a scratch database of its own and adds the sample writer's carriers before
    // anything is timed, so rounds do not build on each other's data.
    BenchDatabase scratch(serverUri, scratchName(QStringLiteral("run")));
    const auto c = scratch.open();
    addSampleCarriers(*c, writer.carriers());
    QTemporaryDir work;
    // The run works on copies, since the other measurements and later rounds reuse the same sample
    // files.
    const QStringList copies = copyFiles(files, work.filePath(QStringLiteral("download")));
    al3::ZipArchive zip;
    QuietPrompt prompt;
    al3::NullProgress progress;
    al3::TransferRun run(*c, zip, prompt, progress);
    run.setBackupPath(work.filePath(QStringLiteral("backup")));
    for (const QString &copy : copies)
        run.addFile(copy, 1);
    // Only transfer() is timed: setting up the database, the copies and the run stays outside. For
    // example, 2,500,000,000 ns becomes 2.5 s.
    QElapsedTimer clock;
    clock.start();
    const al3::TransferOutcome outcome = run.transfer();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // A run counts only if it did not fail, transferred every file it was given, and reports an
    // unassigned count of zero or more.
    if (outcome.failed() || outcome.filesTransferred != files.size() || outcome.unassigned < 0)
        throw std::runtime_error(("the transfer did not go through: " + outcome.error).toStdString());
    return {seconds, outcome.filesTransferred, outcome.transactions};
}

// al3admin import of the same files: one session, each file claimed and
// imported all or nothing with its record, nothing archived or deleted.
Figures adminImport(const QString &serverUri, const al3::SampleDownloadWriter &writer, const QStringList &files)
{
    BenchDatabase scratch(serverUri, scratchName(QStringLiteral("admin")));
    const auto c = scratch.open();
    addSampleCarriers(*c, writer.carriers());
    QTemporaryDir work;
    const QStringList copies = copyFiles(files, work.filePath(QStringLiteral("download")));
    QuietPrompt prompt;
    al3::NullProgress progress;
    // Here the clock starts before the SessionImport is constructed, so its setup and begin()
    // count toward the time.
    QElapsedTimer clock;
    clock.start();
    al3::SessionImport session(*c, 0, progress, prompt);
    session.begin(copies);
    Figures f;
    for (const QString &file : copies) {
        // Transactions are summed from each file's result. No per-file failure is checked here,
        // unlike in transferRun.
        f.transactions += session.import(file).result.transactions;
        ++f.files;
    }
    f.seconds = clock.nsecsElapsed() / 1e9;
    return f;
}

} // namespace

int runTransferBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int small = 200;
    int large = 2000;
    int rounds = 1;
    // Each option takes the next argument as its value. An unknown word, or an option given last
    // with no value, prints the usage and exits with 2. toInt gives 0 for text that is not a
    // number, which the check below rejects.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data") && i + 1 < args.size())
            serverUri = args.at(++i);
        else if (args.at(i) == QLatin1String("--small") && i + 1 < args.size())
            small = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--large") && i + 1 < args.size())
            large = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args.at(++i).toInt();
        else {
            err << Usage;
            return 2;
        }
    }
    // large must be at least small because the small set is the first N files of the large one.
    if (small <= 0 || large < small || rounds <= 0) {
        err << Usage;
        return 2;
    }
    try {
        // Small files of one or two transactions, as carriers send them day by day.
        al3::SampleDownloadOptions sample;
        // At most two transactions per file means the writer should make at least 1.5 × M files.
        // For example, M = 2000 gives 6000 transactions, so at least 3000 files. The check below
        // stops the bench if fewer than M come out.
        sample.transactions = 3 * large;
        sample.maxTransactionsPerFile = 2;
        sample.carriers = 4;
        const al3::SampleDownloadWriter writer(sample);
        QTemporaryDir samples;
        QStringList files = writer.writeTo(samples.path());
        if (files.size() < large)
            throw std::runtime_error("the sample writer made too few files");
        // Only the first M files are kept; the small run takes the first N of these.
        files = files.mid(0, large);
        qint64 bytes = 0;
        for (const QString &file : files)
            bytes += QFileInfo(file).size();
        out << "engine: " << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << "\n"
            << "sample downloads: " << large << " files, " << bytes / 1024 << " KB; best of " << rounds
            << " round(s)\n";
        out.flush();

        Figures smallRun, largeRun, admin;
        // Every round runs all three measurements. For each kind, the fastest round so far is
        // kept, with round 0 filling the figures first.
        for (int round = 0; round < rounds; ++round) {
            const Figures s = transferRun(serverUri, writer, files.mid(0, small));
            const Figures l = transferRun(serverUri, writer, files);
            const Figures a = adminImport(serverUri, writer, files);
            if (round == 0 || s.seconds < smallRun.seconds)
                smallRun = s;
            if (round == 0 || l.seconds < largeRun.seconds)
                largeRun = l;
            if (round == 0 || a.seconds < admin.seconds)
                admin = a;
        }
        // Milliseconds per file: for example, 4.2 s over 2000 files gives 2.10 ms.
        const auto perFile = [](const Figures &f) { return f.seconds * 1000 / f.files; };
        const auto line = [&](const char *what, const Figures &f) {
            out << QStringLiteral("%1: %2 files, %3 transactions in %4 s: %5 ms per file\n")
                       .arg(QLatin1String(what))
                       .arg(f.files)
                       .arg(f.transactions)
                       .arg(f.seconds, 0, 'f', 3)
                       .arg(perFile(f), 0, 'f', 2);
        };
        line("transfer run, small", smallRun);
        line("transfer run, large", largeRun);
        line("al3admin import, large", admin);
        // For example, 2.10 ms per file on the large run and 1.80 ms on the small one give a ratio
        // of 1.17, within the goal.
        out << QStringLiteral("per-file ratio large/small: %1 (goal <= 1.3)\n")
                   .arg(perFile(largeRun) / perFile(smallRun), 0, 'f', 2);
        // Compares the whole elapsed time of both measurements over the same M files.
        out << QStringLiteral("transfer run/al3admin import: %1 (goal <= 1.5)\n")
                   .arg(largeRun.seconds / admin.seconds, 0, 'f', 2);
    } catch (const al3::DatabaseError &e) {
        err << "al3bench transfer: " << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "al3bench transfer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
