/*
 * Builds the detail of a format error, 'record N (group X): "text" problem', and passes it to
 * DownloadFileError, which adds the file name; the record number, group code and offending text
 * are also kept for callers.
 */
#include "format/DownloadFormatError.h"

#include "base/ErrorMessage.h"

namespace al3 {

namespace {

QString describe(int recordNumber, const QString &groupCode, const QString &offendingText, const QString &problem)
{
    // An empty code reads "no group code" instead of a bare "group " prefix.
    const QString group =
        groupCode.isEmpty() ? QStringLiteral("no group code") : QStringLiteral("group ") + visibleText(groupCode);
    return QStringLiteral("record %1 (%2): \"%3\" %4")
        .arg(recordNumber)
        .arg(group, visibleText(offendingText), problem);
}

} // namespace

DownloadFormatError::DownloadFormatError(const QString &filePath, int recordNumber, const QString &groupCode,
                                         const QString &offendingText, const QString &problem)
    : DownloadFileError(filePath, describe(recordNumber, groupCode, offendingText, problem)),
      recordNumber_(recordNumber), groupCode_(groupCode), offendingText_(offendingText)
{
}

} // namespace al3
