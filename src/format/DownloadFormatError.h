#pragma once

#include "format/DownloadFileError.h"

namespace al3 {

// A download whose records cannot be cut apart: a group length that is not a
// positive number, or a run marker without a hexadecimal count and a character.
// The record number counts the records of the normalised file from 1; the
// group code is that record's code as far as it could be read, and the
// offending text is the group length or run count as it stands in the file.
class DownloadFormatError : public DownloadFileError {
public:
    DownloadFormatError(const QString &filePath, int recordNumber, const QString &groupCode,
                        const QString &offendingText, const QString &problem);
    int recordNumber() const { return recordNumber_; }
    const QString &groupCode() const { return groupCode_; }
    const QString &offendingText() const { return offendingText_; }

private:
    int recordNumber_;
    QString groupCode_;
    QString offendingText_;
};

} // namespace al3
