#include "AdminCommands.h"

#include <QTextStream>

int RunLoadDictionary(const QStringList &)
{
    QTextStream(stderr) << "al3admin load-dictionary: not available in this build\n";
    return 2;
}
