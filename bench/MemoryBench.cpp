/*
 * Measures the memory an import takes by writing test files and importing each one in a child
 * process of this same program. runMemoryBench builds a small and a large download from repeated
 * sample content, plus a run-length bomb, then calls probe once for each file. probe starts the
 * memory-probe subcommand, which is runMemoryProbe, and reads back its outcome and peak lines.
 * Each child imports into its own scratch database and reports its own VmHWM, so the memory the
 * parent used to build the files never counts.
 */
#include "MemoryBench.h"

#include "BenchDatabase.h"
#include "QuietPrompt.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/AL3Decompression.h"
#include "format/DownloadFormatError.h"
#include "import/AL3TransferMethods.h"
#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "transfer/ImportedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char *const Usage =
    "usage: al3bench memory [--data <postgresql://host:port/db>] [--small-mb N] [--large-mb M] [--bomb-mb B]\n"
    "  Imports a download of about N MB (20) and one of M MB (200), and a run-length bomb of B MB\n"
    "  (60), each in a process of its own into a fresh database, and prints each one's peak memory.\n"
    "  Without --data the bench runs on SQLite in temporary folders; with a PostgreSQL address it\n"
    "  creates scratch databases on that server and drops them afterwards.\n";

// This process's peak resident memory in kB (VmHWM), or -1.
qint64 peakKilobytes()
{
    // Where /proc cannot be read, -1 is returned, and probe treats that as a failed child.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // MultilineOption lets ^ match at the start of each line, since VmHWM is one line among many
    // in the status text.
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A download of at least the given size: one sample download written again
// and again, as a carrier's catch-up file would repeat messages.
void writeDownload(const QString &path, qint64 bytes, const QByteArray &sample)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the sample download");
    // Whole copies are written until at least the size is reached, so the file overshoots by less
    // than one sample: 20 MB from a 3 MB sample takes seven copies, which is 21 MB.
    for (qint64 written = 0; written < bytes; written += sample.size())
        file.write(sample);
}

// A few real records, then one line of runs that would expand without end.
void writeBomb(const QString &path, qint64 bytes, const QByteArray &head)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the run-length bomb");
    // The head ends on a line break, so the bomb opens with whole records before the line of runs.
    file.write(head);
    file.write("5RMK999");
    // Each run is the marker plus three bytes, four in all, so one block of 65,536 runs is 256
    // KiB; blocks are written until the size is reached, counting the head.
    const QByteArray runs = QByteArray(QByteArray(1, al3::RunMarker) + "FF?").repeated(64 * 1024);
    for (qint64 written = head.size(); written < bytes; written += runs.size())
        file.write(runs);
    file.write("\r\n");
}

// peakKb stays -1 when the child printed no peak line.
struct Probe {
    qint64 peakKb = -1;
    QString outcome;
    double seconds = 0;
};

Probe probe(const QString &serverUri, const QString &file)
{
    QProcess child;
    QStringList args{QStringLiteral("memory-probe"), QStringLiteral("--file"), file};
    if (!serverUri.isEmpty())
        args << QStringLiteral("--data") << serverUri;
    QElapsedTimer clock;
    clock.start();
    // Runs this same executable as memory-probe, and passes the server address only when one was
    // given, so the child falls back to SQLite just as the parent does.
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1))
        throw std::runtime_error("the probe process did not finish");
    Probe p;
    // The time covers starting the child, creating its scratch database and the import, not the
    // import alone.
    p.seconds = clock.nsecsElapsed() / 1e9;
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // Both prefixes are nine characters long, which is what mid(9) skips.
        if (line.startsWith(QLatin1String("peak kB: ")))
            p.peakKb = line.mid(9).toLongLong();
        else if (line.startsWith(QLatin1String("outcome: ")))
            p.outcome = line.mid(9);
    }
    // No peak means the child stopped early or could not read its status, so both of its output
    // streams go into the error.
    if (p.peakKb < 0)
        throw std::runtime_error(
            ("the probe process failed: " + output + QString::fromUtf8(child.readAllStandardError())).toStdString());
    return p;
}

} // namespace

int runMemoryProbe(const QStringList &args)
{
    QTextStream out(stdout);
    QString serverUri;
    QString file;
    // Options are read in pairs and unknown ones are skipped.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--data"))
            serverUri = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--file"))
            file = args.at(i + 1);
    }
    QString outcome;
    try {
        // The process id keeps each child's scratch database name apart from any other probe's.
        BenchDatabase scratch(serverUri, QStringLiteral("al3bench_memory_%1").arg(QCoreApplication::applicationPid()));
        const auto c = scratch.open();
        al3::ImportedFiles record(*c);
        QuietPrompt prompt;
        al3::NullProgress progress;
        // The file is claimed first and then imported under that claim.
        const al3::FileClaim claim = record.claim(file);
        al3::ImportOptions options;
        options.sessionId = 1;
        try {
            const al3::ImportResult r = record.importClaimed(claim, options, progress, prompt);
            outcome = QStringLiteral("imported %1 transactions, %2 groups").arg(r.transactions).arg(r.groups);
        } catch (const al3::DownloadFormatError &e) {
            outcome = QStringLiteral("format error: ") + e.message();
        }
        record.release(claim);
    } catch (const std::exception &e) {
        outcome = QStringLiteral("failed: ") + al3::errorMessage(e);
    }
    // simplified() folds a multi-line message onto one line; probe splits the output on line
    // breaks and would drop the rest of the message.
    out << "outcome: " << outcome.simplified() << "\n"
        << "peak kB: " << peakKilobytes() << "\n";
    return 0;
}

int runMemoryBench(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString serverUri;
    int smallMb = 20;
    int largeMb = 200;
    int bombMb = 60;
    // Every option needs a value. An unknown option or a missing value prints the usage and
    // returns 2.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data") && i + 1 < args.size())
            serverUri = args.at(++i);
        else if (args.at(i) == QLatin1String("--small-mb") && i + 1 < args.size())
            smallMb = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--large-mb") && i + 1 < args.size())
            largeMb = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--bomb-mb") && i + 1 < args.size())
            bombMb = args.at(++i).toInt();
        else {
            err << Usage;
            return 2;
        }
    }
    if (smallMb <= 0 || largeMb <= 0 || bombMb <= 0) {
        err << Usage;
        return 2;
    }
    try {
        al3::SampleDownloadOptions sample;
        // 2,000 transactions over four carriers make the block that writeDownload repeats.
        sample.transactions = 2000;
        sample.maxTransactionsPerFile = 2000;
        sample.carriers = 4;
        const QList<al3::SampleFile> samples = al3::SampleDownloadWriter(sample).files();
        QByteArray content;
        for (const al3::SampleFile &f : samples)
            content += f.content;
        QTemporaryDir work;
        const QString smallFile = work.filePath(QStringLiteral("small.al3"));
        const QString largeFile = work.filePath(QStringLiteral("large.al3"));
        const QString bombFile = work.filePath(QStringLiteral("bomb.al3"));
        const qint64 mb = 1024 * 1024;
        writeDownload(smallFile, smallMb * mb, content);
        writeDownload(largeFile, largeMb * mb, content);
        // Keeps the first 16 KiB of the first sample up to and including its last CRLF, so the
        // bomb's head holds whole lines only.
        const QByteArray head = samples.first().content.left(16 * 1024);
        writeBomb(bombFile, bombMb * mb, head.left(head.lastIndexOf("\r\n") + 2));
        const auto sizeOf = [](const QString &f) { return double(QFileInfo(f).size()) / (1024 * 1024); };
        out << "engine: " << (serverUri.isEmpty() ? "SQLite" : "PostgreSQL") << "\n";
        out.flush();

        const auto report = [&](const char *what, const QString &file, const Probe &p) {
            out << QStringLiteral("%1 (%2 MB): peak %3 MB in %4 s; %5\n")
                       .arg(QLatin1String(what))
                       .arg(sizeOf(file), 0, 'f', 1)
                       .arg(double(p.peakKb) / 1024, 0, 'f', 1)
                       .arg(p.seconds, 0, 'f', 1)
                       .arg(p.outcome);
            out.flush();
        };
        const Probe small = probe(serverUri, smallFile);
        report("small download", smallFile, small);
        const Probe large = probe(serverUri, largeFile);
        report("large download", largeFile, large);
        const Probe bomb = probe(serverUri, bombFile);
        report("run-length bomb", bombFile, bomb);
        // With the defaults the large file is ten times the small one, so a ratio of 2 or less
        // means peak memory grows far more slowly than file size.
        out << QStringLiteral("peak ratio large/small: %1 (goal <= 2)\n")
                   .arg(double(large.peakKb) / double(small.peakKb), 0, 'f', 2);
        // The bomb passes only if the child's outcome starts with the "format error" text that
        // runMemoryProbe writes.
        out << QStringLiteral("bomb: %1, peak %2 MB (goal: a format error, under 200 MB)\n")
                   .arg(bomb.outcome.startsWith(QLatin1String("format error")) ? QStringLiteral("format error")
                                                                               : QStringLiteral("NO format error"))
                   .arg(double(bomb.peakKb) / 1024, 0, 'f', 1);
    } catch (const std::exception &e) {
        err << "al3bench memory: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
