/*
 * Builds the text of download-file errors, 'Download file "<path>": <detail>', with the path shown
 * in native separators; the base Error and message() both rebuild that same text.
 */
#include "format/DownloadFileError.h"

#include "base/ErrorMessage.h"

#include <QDir>

namespace al3 {

namespace {

QString fileAndDetail(const QString &filePath, const QString &detail)
{
    return QStringLiteral("Download file \"%1\": %2").arg(visibleText(QDir::toNativeSeparators(filePath)), detail);
}

} // namespace

DownloadFileError::DownloadFileError(const QString &filePath, const QString &detail)
    : Error(fileAndDetail(filePath, detail)), filePath_(filePath), detail_(detail)
{
}

QString DownloadFileError::message() const
{
    return fileAndDetail(filePath_, detail_);
}

} // namespace al3
