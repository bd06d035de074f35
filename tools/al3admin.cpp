/*
 * Dispatches al3admin commands. The first argument names the command and is looked up in a table
 * of the run functions. The remaining arguments go to that function, whose return value becomes
 * the exit status.
 */
#include "AdminCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

const char *const Usage =
    "usage: al3admin COMMAND [options]\n"
    "  init-db --data <folder|URI> [--demo]      create every table and the counter rows\n"
    "  init-db --existing --data <folder|URI>    add the program's own tables to an agency database\n"
    "  load-dictionary --data <...> <folder>      load elements and code lists from delimited text\n"
    "  sample-downloads --out <folder> --transactions N [--carriers K] [--seed S]\n"
    "                   [--compressed] [--one-line]   write realistic download files\n"
    "  import --data <...> FILE...                import files as one session\n"
    "  assign-auto --data <...>                   assign transactions of known policies\n"
    "  add-path --data <...> <folder> [description]  add a download folder to scan\n"
    "  transfer --data <...> --backup <folder> [--user N]  transfer every download path (Step 1)\n";

} // namespace

int main(int argc, char *argv[])
{
    // The QCoreApplication must exist before arguments() is read, and init-db relies on its
    // application directory to find the dictionary.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {QStringLiteral("init-db"), runInitDb},
        {QStringLiteral("load-dictionary"), runLoadDictionary},
        {QStringLiteral("sample-downloads"), runSampleDownloads},
        {QStringLiteral("import"), runImport},
        {QStringLiteral("assign-auto"), runAssignAuto},
        {QStringLiteral("add-path"), runAddPath},
        {QStringLiteral("transfer"), runTransfer},
    };
    // No command, or an unknown word, prints the usage and exits with 2.
    if (args.isEmpty() || !commands.contains(args.first())) {
        QTextStream(stderr) << Usage;
        return 2;
    }
    // commands.at cannot throw here because the lookup above has already checked the name.
    const QString command = args.takeFirst();
    return commands.at(command)(args);
}
