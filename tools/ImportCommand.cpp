#include "AdminCommands.h"

#include <QTextStream>

int RunImport(const QStringList &)
{
    QTextStream(stderr) << "al3admin import: not available in this build\n";
    return 2;
}
