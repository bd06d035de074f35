#pragma once

#include <QString>
#include <stdexcept>

namespace al3 {

// A download file that could not be read, normalised or written back.
// The importer catches this type; what() and message() name the file.
class DownloadFileError : public std::runtime_error {
public:
    DownloadFileError(const QString &filePath, const QString &detail);
    const QString &filePath() const { return filePath_; }
    const QString &detail() const { return detail_; }
    // The file and the detail, as shown to the user.
    virtual QString message() const;

private:
    QString filePath_;
    QString detail_;
};

} // namespace al3
