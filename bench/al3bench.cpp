#include "AssignBench.h"
#include "ImportBench.h"
#include "ReportBench.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

int main(int argc, char *argv[])
{
    // The report bench paints pages, which needs fonts.
    const bool painting = argc > 1 && qstrcmp(argv[1], "report") == 0;
    std::unique_ptr<QCoreApplication> app(painting ? new QGuiApplication(argc, argv)
                                                   : new QCoreApplication(argc, argv));
    QStringList args = app->arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("import"))
        return runImportBench(args);
    if (command == QLatin1String("assign"))
        return runAssignBench(args);
    if (command == QLatin1String("report"))
        return runReportBench(args);
    QTextStream(stderr) << "usage: al3bench import [--data <URI>] [--transactions N] [--per-file M] [--rounds R]\n"
                           "       al3bench assign [--data <URI>] [--candidates N] [--rounds R]\n"
                           "       al3bench report [--data <URI>] [--small N] [--large M] [--rounds R]\n";
    return 2;
}
