/*
 * Writes generated download files for testing. QCommandLineParser reads the options into
 * SampleDownloadOptions, SampleDownloadWriter generates and writes the files, and a summary with
 * one line per carrier is printed. Bad options give status 2 and a DownloadFileError gives 1.
 */
#include "AdminCommands.h"

#include "format/DownloadFileError.h"
#include "samples/DemoAgency.h"
#include "samples/SampleDownloadWriter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

// Leaves value untouched when the option is absent, so the caller's default stands; a given value
// must be an integer no smaller than minimum. Example: --carriers 0 fails against a minimum of 1,
// while --transactions 0 passes.
bool readCount(const QCommandLineParser &parser, const QString &name, int minimum, int &value, QTextStream &err)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toInt(&ok);
    if (ok && value >= minimum)
        return true;
    err << "al3admin sample-downloads: --" << name << " needs a whole number of at least " << minimum << "\n";
    return false;
}

} // namespace

// al3admin sample-downloads --out <folder> --transactions N [--carriers K] [--seed S]
//                           [--compressed] [--one-line] [--demo-policies]
// --demo-policies: some transactions are for policies the demo agency holds.
int runSampleDownloads(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("out"), QStringLiteral("Folder to write the download files into."), QStringLiteral("folder")},
        {QStringLiteral("transactions"), QStringLiteral("Number of transactions."), QStringLiteral("N")},
        {QStringLiteral("carriers"), QStringLiteral("Number of carriers (default 4)."), QStringLiteral("K")},
        {QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."), QStringLiteral("S")},
        {QStringLiteral("compressed"), QStringLiteral("Write run-length compressed files.")},
        {QStringLiteral("one-line"), QStringLiteral("Write every file as one long line.")},
        {QStringLiteral("demo-policies"), QStringLiteral("Send transactions for policies of the demo agency too.")},
    });
    // The parser treats the first element as the program name, so the command words are placed in
    // front of the arguments.
    if (!parser.parse(QStringList{QStringLiteral("al3admin sample-downloads")} + args)) {
        err << "al3admin sample-downloads: " << parser.errorText() << "\n";
        return 2;
    }
    if (!parser.isSet(QStringLiteral("out")) || !parser.isSet(QStringLiteral("transactions")) ||
        !parser.positionalArguments().isEmpty()) {
        err << "usage: al3admin sample-downloads --out <folder> --transactions N [--carriers K] [--seed S]"
               " [--compressed] [--one-line] [--demo-policies]\n";
        return 2;
    }

    al3::SampleDownloadOptions options;
    options.compressed = parser.isSet(QStringLiteral("compressed"));
    options.oneLine = parser.isSet(QStringLiteral("one-line"));
    if (parser.isSet(QStringLiteral("demo-policies")))
        options.knownPolicies = al3::DemoAgency::knownPolicies();
    // The seed goes through an int so readCount can check it. Starting from the options' own seed
    // keeps the default when --seed is absent, and the minimum of 0 keeps negative numbers out of
    // the quint32 cast.
    int seed = int(options.seed);
    // The checks run in order and stop at the first failure, so only one bad option is reported.
    if (!readCount(parser, QStringLiteral("transactions"), 0, options.transactions, err) ||
        !readCount(parser, QStringLiteral("carriers"), 1, options.carriers, err) ||
        !readCount(parser, QStringLiteral("seed"), 0, seed, err))
        return 2;
    options.seed = quint32(seed);

    try {
        const al3::SampleDownloadWriter writer(options);
        const QStringList paths = writer.writeTo(parser.value(QStringLiteral("out")));
        out << "Wrote " << paths.size() << " download files with " << writer.transactions().size()
            << " transactions for " << writer.policies().size() << " policies to "
            << QDir::toNativeSeparators(parser.value(QStringLiteral("out"))) << "\n";
        // One line per carrier with its NAIC code, message address, name and both policy masks,
        // plus removeLast only when it is above zero.
        for (const al3::SampleCarrier &carrier : writer.carriers()) {
            out << "  carrier " << carrier.naic << "  " << carrier.messageAddress << "  " << carrier.name << "  masks "
                << carrier.basePolicyMask << " / " << carrier.policyMask;
            if (carrier.removeLast > 0)
                out << "  remove last " << carrier.removeLast;
            out << "\n";
        }
    } catch (const al3::DownloadFileError &e) {
        err << "al3admin sample-downloads: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
