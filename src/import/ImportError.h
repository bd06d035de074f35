#pragma once

#include "format/DownloadFileError.h"

namespace al3 {

// A database error that ended the import of a download file. The record
// number counts the lines of the normalised file from 1; the rows of the
// records before it are stored.
class ImportError : public DownloadFileError {
public:
    ImportError(const QString &filePath, int recordNumber, const QString &groupCode, const QString &engineMessage);
    int recordNumber() const { return recordNumber_; }
    const QString &groupCode() const { return groupCode_; }
    const QString &engineMessage() const { return engineMessage_; }

private:
    int recordNumber_;
    QString groupCode_;
    QString engineMessage_;
};

} // namespace al3
