/*
 * Builds the message of an import error from the record number, the group code and the database
 * engine's text, and keeps all three for callers.
 */
#include "import/ImportError.h"

#include "base/ErrorMessage.h"

namespace al3 {

namespace {

QString describe(int recordNumber, const QString &groupCode, const QString &engineMessage)
{
    // An empty code is shown as "no group code", as in "record 12 (no group code): ...".
    const QString group =
        groupCode.isEmpty() ? QStringLiteral("no group code") : QStringLiteral("group ") + visibleText(groupCode);
    return QStringLiteral("record %1 (%2): %3").arg(recordNumber).arg(group, visibleText(engineMessage));
}

} // namespace

ImportError::ImportError(const QString &filePath, int recordNumber, const QString &groupCode,
                         const QString &engineMessage)
    : DownloadFileError(filePath, describe(recordNumber, groupCode, engineMessage)), recordNumber_(recordNumber),
      groupCode_(groupCode), engineMessage_(engineMessage)
{
}

} // namespace al3
