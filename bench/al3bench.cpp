#include "AssignBench.h"
#include "ImportBench.h"
#include "RepairBench.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("import"))
        return runImportBench(args);
    if (command == QLatin1String("assign"))
        return runAssignBench(args);
    if (command == QLatin1String("dupes"))
        return runDupesBench(args);
    if (command == QLatin1String("restore"))
        return runRestoreBench(args);
    if (command == QLatin1String("initial-import"))
        return runInitialImportBench(args);
    QTextStream(stderr) << "usage: al3bench import [--data <URI>] [--transactions N] [--per-file M] [--rounds R]\n"
                           "       al3bench assign [--data <URI>] [--candidates N] [--rounds R]\n"
                           "       al3bench dupes|restore|initial-import [--data <URI>] [--small N] [--large M]\n";
    return 2;
}
