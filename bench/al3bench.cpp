/*
 * Sends the al3bench command line to one bench function. main builds the application object first,
 * then takes the first argument as the command name and looks it up in a fixed table. A command
 * that is found gets the remaining arguments, and its return value becomes the exit status.
 * Anything else prints the usage line of every command that has one and exits with 2.
 */
#include "AssignBench.h"
#include "ImportBench.h"
#include "MemoryBench.h"
#include "ReformatBench.h"
#include "RepairBench.h"
#include "ReportBench.h"
#include "StartupBench.h"
#include "StepTwoBench.h"
#include "SuggestBench.h"
#include "TransferBench.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

#include <functional>
#include <map>

namespace {

struct Command {
    std::function<int(const QStringList &)> run;
    const char *usage; // empty for commands that only the benchmarks start themselves
};

const std::map<QString, Command> &commands()
{
    // A function-local static, so the table is built once on first use. std::map keeps the names
    // sorted, so the usage list comes out in alphabetical order.
    static const std::map<QString, Command> table = {
        {QStringLiteral("import"),
         {runImportBench, "[--data <URI>] [--compare-engines] [--transactions N] [--per-file M] [--rounds R]"}},
        {QStringLiteral("assign"), {runAssignBench, "[--data <URI>] [--candidates N] [--rounds R]"}},
        {QStringLiteral("startup"), {runStartupBench, "[--data <URI>] [--clients N] [--policies M] [--rounds R]"}},
        {QStringLiteral("startup-probe"), {runStartupProbe, ""}},
        {QStringLiteral("assign-window"), {runAssignWindowBench, "[--data <URI>] [--rounds R]"}},
        {QStringLiteral("clients"), {runClientsBench, "[--data <URI>] [--rounds R]"}},
        {QStringLiteral("full-view"), {runFullViewBench, "[--data <URI>] [--rounds R]"}},
        {QStringLiteral("report"), {runReportBench, "[--data <URI>] [--small N] [--large M] [--rounds R]"}},
        {QStringLiteral("report-pdf-probe"), {runReportPdfProbe, ""}},
        {QStringLiteral("reformat"), {runReformatBench, "[--data <URI>] [--small N] [--large M] [--rounds R]"}},
        {QStringLiteral("dupes"), {runDupesBench, "[--data <URI>] [--small N] [--large M]"}},
        {QStringLiteral("restore"), {runRestoreBench, "[--data <URI>] [--small N] [--large M]"}},
        {QStringLiteral("initial-import"), {runInitialImportBench, "[--data <URI>] [--small N] [--large M]"}},
        {QStringLiteral("suggest"), {runSuggestBench, "[--data <URI>] [--known N] [--new M] [--rounds R]"}},
        {QStringLiteral("transfer"), {runTransferBench, "[--data <URI>] [--small N] [--large M] [--rounds R]"}},
        {QStringLiteral("memory"), {runMemoryBench, "[--data <URI>] [--small-mb N] [--large-mb M] [--bomb-mb B]"}},
        {QStringLiteral("memory-probe"), {runMemoryProbe, ""}},
    };
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    // The report bench paints pages, which needs fonts.
    const bool painting = argc > 1 && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "report-pdf-probe") == 0);
    // The kind of application object must be chosen when it is constructed, so the command is read
    // from raw argv before any Qt argument handling. Only the two report commands get a
    // QGuiApplication.
    std::unique_ptr<QCoreApplication> app(painting ? new QGuiApplication(argc, argv)
                                                   : new QCoreApplication(argc, argv));
    QStringList args = app->arguments().mid(1);
    // With no arguments the command is an empty name. It is not in the table, so the usage is
    // printed.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    const auto found = commands().find(command);
    if (found != commands().end())
        return found->second.run(args);
    QTextStream err(stderr);
    err << "usage:\n";
    for (const auto &[name, entry] : commands()) {
        // Commands with an empty usage string are started only by the benchmarks themselves, so
        // they are left out of the list.
        if (*entry.usage)
            err << "  al3bench " << name << ' ' << entry.usage << '\n';
    }
    return 2;
}
