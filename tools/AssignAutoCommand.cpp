#include "AdminCommands.h"

#include <QTextStream>

int RunAssignAuto(const QStringList &)
{
    QTextStream(stderr) << "al3admin assign-auto: not available in this build\n";
    return 2;
}
