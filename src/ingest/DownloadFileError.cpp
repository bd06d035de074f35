/*
 * Builds the user-facing text of a download-file error from its path and detail. The text is built
 * once for what() and again on each message() call.
 */
#include "ingest/DownloadFileError.h"

#include <QDir>

namespace al3 {

namespace {

QString FileAndDetail(const QString &filePath, const QString &detail)
{
    // The path is shown with native separators, so "C:/dl/a.al3" reads "C:\dl\a.al3" on Windows.
    return QStringLiteral("Download file \"%1\": %2").arg(QDir::toNativeSeparators(filePath), detail);
}

} // namespace

DownloadFileError::DownloadFileError(const QString &filePath, const QString &detail)
    : std::runtime_error(FileAndDetail(filePath, detail).toStdString()), filePath_(filePath), detail_(detail)
{
}

QString DownloadFileError::message() const
{
    return FileAndDetail(filePath_, detail_);
}

} // namespace al3
