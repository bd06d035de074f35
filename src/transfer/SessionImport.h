#pragma once

#include "import/AL3TransferMethods.h"
#include "transfer/ImportedFiles.h"

#include <QString>
#include <QStringList>

namespace al3 {

class Connection;
class ProgressSink;
class Prompt;

// What became of one file of a session import.
struct SessionFile {
    FileClaim claim; // TakenElsewhere or AlreadyImported: skipped
    ImportResult result;
};

// Files imported in place as one session, the way an administrator imports
// them by command: the session row lists every file given; each file is
// claimed and stored all or nothing with its record, or skipped when another
// workstation holds it or an existing session holds its content. The files
// are normalised in place but neither backed up nor deleted.
class SessionImport {
public:
    SessionImport(Connection &connection, int userId, ProgressSink &progress, Prompt &prompt);

    // Draws the session number and writes its row, listing the files by name.
    int begin(const QStringList &files);
    // Imports one file of the session. Throws DownloadFileError, DownloadFormatError and DatabaseError.
    SessionFile import(const QString &file);

private:
    Connection &connection_;
    int userId_;
    ProgressSink &progress_;
    Prompt &prompt_;
    ImportedFiles record_;
    int sessionId_ = -1;
};

} // namespace al3
