#include "AdminCommands.h"

#include <QTextStream>

int RunInitDb(const QStringList &)
{
    QTextStream(stderr) << "al3admin init-db: not available in this build\n";
    return 2;
}
