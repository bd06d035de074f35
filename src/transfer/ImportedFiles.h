#pragma once

#include "import/AL3TransferMethods.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

namespace al3 {

class Connection;
class ProgressSink;
class Prompt;

// A download file as one workstation found it, and whether it may import it.
struct FileClaim {
    enum class State {
        Claimed,         // this workstation holds the file: import it, then release
        TakenElsewhere,  // another workstation holds it or has taken it away already
        AlreadyImported, // its content is stored under a session that still exists
    };
    QString path;
    State state = State::TakenElsewhere;
    QString contentKey; // see ImportedFiles::contentKey
    qint64 size = 0;
    int importedSession = -1; // AlreadyImported: the session and its date
    QDate importedOn;
};

// The record of imported files and the claims on files being imported, so
// that no download is stored twice: not after a crash between storing a file
// and deleting it, not when two workstations transfer the same folders, and
// not when a file cannot be deleted.
//
// A file is known by its content: the SHA-256 of its normalised text, so a
// file normalised in place still counts as the one delivered. The record
// (al3data.al3files) is written in the same database transaction as the
// file's rows; deleting a session forgets its files. A claim is a record lock
// on the content, which dies with a crashed workstation.
class ImportedFiles {
public:
    explicit ImportedFiles(Connection &connection);
    ~ImportedFiles();
    ImportedFiles(const ImportedFiles &) = delete;
    ImportedFiles &operator=(const ImportedFiles &) = delete;

    // How long claiming a file, or starting its transaction, waits for
    // another workstation's import before giving up with an error.
    static constexpr int WaitMilliseconds = 180000;

    // The SHA-256 of the file's normalised text (each record ended by CR LF),
    // read a piece at a time. Throws DownloadFormatError and DownloadFileError.
    static QString normalisedContentKey(const QString &path);
    // The SHA-256 of the file as it stands.
    static QString rawContentKey(const QString &path);

    // Reads the file and claims it. A file that is gone counts as taken by
    // another workstation. Throws DownloadFileError when it cannot be read
    // and DatabaseError when the database fails.
    FileClaim claim(const QString &path);
    // Gives a claim back; claims not held are ignored.
    void release(const FileClaim &claim) noexcept;

    // Imports a claimed file all or nothing: its rows and its record in one
    // database transaction, with what alsoWrite writes (it throws to undo
    // all of it). On an error nothing of the file is stored.
    ImportResult importClaimed(const FileClaim &claim, const ImportOptions &options, ProgressSink &progress,
                               Prompt &prompt, const std::function<void()> &alsoWrite = {});

private:
    void waitForCounters();
    void beginFileTransaction();

    Connection &connection_;
};

} // namespace al3
