#pragma once

#include "base/Error.h"
#include <QString>

namespace al3 {

// A download file that could not be read, normalised or written back.
// The importer catches this type; what() and message() name the file.
class DownloadFileError : public Error {
public:
    DownloadFileError(const QString &filePath, const QString &detail);
    const QString &filePath() const { return filePath_; }
    const QString &detail() const { return detail_; }
    // The file and the detail, as shown to the user.
    QString message() const override;

private:
    QString filePath_;
    QString detail_;
};

} // namespace al3
