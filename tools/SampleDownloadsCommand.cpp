#include "AdminCommands.h"

#include <QTextStream>

int RunSampleDownloads(const QStringList &)
{
    QTextStream(stderr) << "al3admin sample-downloads: not available in this build\n";
    return 2;
}
