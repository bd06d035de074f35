#include "AssignBench.h"
#include "ImportBench.h"
#include "StartupBench.h"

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
    if (command == QLatin1String("startup"))
        return runStartupBench(args);
    if (command == QLatin1String("startup-probe"))
        return runStartupProbe(args);
    QTextStream(stderr)
        << "usage: al3bench import [--data <URI>] [--compare-engines] [--transactions N] [--per-file M] [--rounds R]\n"
           "       al3bench assign [--data <URI>] [--candidates N] [--rounds R]\n"
           "       al3bench startup [--data <URI>] [--clients N] [--policies M] [--rounds R]\n";
    return 2;
}
