/*
 * Decides whether this workstation may import each download file, then stores the file all or
 * nothing. claim() hashes the file, takes a record lock on that hash and looks the hash up in
 * al3files. release() gives the lock back, and importClaimed() writes the file's rows and its
 * al3files record in one transaction. Busy database calls are repeated through whileBusy against a
 * timer started once per wait, and guards in the anonymous namespace undo the transaction and free
 * the counters' lock on any exception.
 */
#include "transfer/ImportedFiles.h"

#include "base/ProgressSink.h"
#include "format/AL3Decompression.h"
#include "format/DownloadFileError.h"
#include "format/DownloadFormatError.h"
#include "store/Connection.h"
#include "store/CounterReservation.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <optional>

namespace al3 {

namespace {

// Claims are record locks in this table's lock space, keyed by the content key, so two copies of
// the same content under different names compete for one lock.
const QString ClaimTable = QStringLiteral("al3files");
// The import's transaction and group counters live in this one-row table.
const QString CounterTable = QStringLiteral("al3settings");

// The local engine answers "database is locked" when another process holds
// its write lock longer than the connection's busy wait.
bool isBusy(const DatabaseError &e)
{
    const QString text = e.engineText();
    return text.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("busy"), Qt::CaseInsensitive);
}

// Runs step again while the database is busy, up to the deadline.
template <typename Step> auto whileBusy(QElapsedTimer &waited, Step step)
{
    for (;;) {
        try {
            return step();
        } catch (const DatabaseError &e) {
            // The deadline is checked only after a busy failure, against the caller's timer; with
            // WaitMilliseconds at 180000, a step still busy after three minutes rethrows the busy
            // error itself.
            if (!isBusy(e) || waited.elapsed() > ImportedFiles::WaitMilliseconds)
                throw;
        }
        QThread::msleep(50);
    }
}

// Rolls the file's transaction back unless it was committed.
class FileTransaction {
public:
    explicit FileTransaction(Connection &connection) : connection_(connection) {}
    // Rollback errors are swallowed because the destructor may run while an exception is already
    // unwinding, where a second exception would end the program.
    ~FileTransaction()
    {
        if (!done_) {
            try {
                connection_.rollback();
            } catch (const DatabaseError &) {
            }
        }
    }
    FileTransaction(const FileTransaction &) = delete;
    FileTransaction &operator=(const FileTransaction &) = delete;
    void commit()
    {
        connection_.commit();
        done_ = true;
    }

private:
    Connection &connection_;
    bool done_ = false;
};

class CounterHold {
public:
    explicit CounterHold(Connection &connection) : connection_(connection) {}
    ~CounterHold()
    {
        try {
            connection_.locks().unlock(CounterReservation::LockName, CounterTable);
        } catch (const DatabaseError &) {
        }
    }
    CounterHold(const CounterHold &) = delete;
    CounterHold &operator=(const CounterHold &) = delete;

private:
    Connection &connection_;
};

} // namespace

ImportedFiles::ImportedFiles(Connection &connection) : connection_(connection) {}

ImportedFiles::~ImportedFiles() = default;

QString ImportedFiles::normalisedContentKey(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each record is hashed followed by CR LF, so records A and B hash as A CR LF B CR LF whatever
    // line endings the file on disk uses.
    normaliseDownloadFile(path, [&hash](QByteArrayView record) {
        hash.addData(record);
        hash.addData(QByteArrayView("\r\n", 2));
    });
    return QString::fromLatin1(hash.result().toHex());
}

QString ImportedFiles::rawContentKey(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw DownloadFileError(path, QStringLiteral("cannot be read: ") + file.errorString());
    return QString::fromLatin1(hash.result().toHex());
}

FileClaim ImportedFiles::claim(const QString &path)
{
    FileClaim claim;
    claim.path = path;
    QFile file(path);
    if (!file.exists())
        return claim; // taken away by another workstation since the list was made
    // A failed open is checked against existence again, since another workstation may delete the
    // file between the two calls; only a file still present is an error.
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return claim;
        throw DownloadFileError(path, QStringLiteral("cannot be read: ") + file.errorString());
    }
    claim.size = file.size();
    file.close();
    try {
        claim.contentKey = normalisedContentKey(path);
    } catch (const DownloadFormatError &) {
        claim.contentKey = rawContentKey(path); // its import will say what is wrong
    } catch (const DownloadFileError &) {
        if (!QFileInfo::exists(path))
            return claim;
        throw;
    }

    QElapsedTimer waited;
    waited.start();
    // A busy engine delays the claim up to WaitMilliseconds, but a lock held by another
    // workstation is not waited for: the claim keeps its default TakenElsewhere state.
    const LockResult lock =
        whileBusy(waited, [&] { return connection_.locks().tryLock(ClaimTable, claim.contentKey); });
    if (lock == LockResult::HeldByOther)
        return claim;
    if (!QFileInfo::exists(path)) {
        // The holder before us imported it and took it away.
        release(claim);
        return claim;
    }
    // From here the claim's lock is held: a failing query releases it before rethrowing, and on
    // both the Claimed and AlreadyImported outcomes it stays held for the caller to release.
    Query query(connection_);
    try {
        // Only records with stored transactions and a session that still exists count; ordering by
        // session_id reports the lowest such session.
        query.open(QStringLiteral("select f.session_id, s.session_date from al3data\\al3files f, "
                                  "al3data\\al3sessions s where f.file_hash = %1 and f.transactions > 0 and "
                                  "s.session_id = f.session_id order by f.session_id")
                       .arg(quoteSql(claim.contentKey)));
    } catch (...) {
        release(claim);
        throw;
    }
    if (!query.eof()) {
        claim.state = FileClaim::State::AlreadyImported;
        claim.importedSession = query.integer(QStringLiteral("session_id"));
        claim.importedOn = query.date(QStringLiteral("session_date"));
    } else {
        claim.state = FileClaim::State::Claimed;
    }
    query.close();
    return claim;
}

void ImportedFiles::release(const FileClaim &claim) noexcept
{
    if (claim.contentKey.isEmpty())
        return;
    try {
        // Checking holds() first makes release harmless for a TakenElsewhere claim, whose content
        // key is set but whose lock belongs to another workstation.
        if (connection_.locks().holds(ClaimTable, claim.contentKey))
            connection_.locks().unlock(ClaimTable, claim.contentKey);
    } catch (const DatabaseError &) {
        // The connection is failing; the server or the lease frees the claim.
    }
}

void ImportedFiles::waitForCounters()
{
    QElapsedTimer waited;
    waited.start();
    // One timer bounds both the busy retries and the polling for a lock held elsewhere, so the
    // error comes once the combined wait passes WaitMilliseconds; 180000 is reported as 180
    // seconds.
    while (whileBusy(waited, [&] { return connection_.locks().tryLock(CounterReservation::LockName, CounterTable); }) ==
           LockResult::HeldByOther) {
        if (waited.elapsed() > WaitMilliseconds)
            throw DatabaseError(QStringLiteral("Another workstation kept importing for %1 seconds; the transfer "
                                               "stopped. Try again later.")
                                    .arg(WaitMilliseconds / 1000));
        QThread::msleep(20);
    }
}

void ImportedFiles::beginFileTransaction()
{
    QElapsedTimer waited;
    waited.start();
    whileBusy(waited, [&] {
        connection_.begin();
        return true;
    });
}

ImportResult ImportedFiles::importClaimed(const FileClaim &claim, const ImportOptions &options, ProgressSink &progress,
                                          Prompt &prompt, const std::function<void()> &alsoWrite)
{
    // The file's transaction holds the counters' row until it ends: on the
    // server the counters' lock is held as long, so that workstations take
    // turns file by file instead of waiting on each other's rows. The local
    // engine's write lock does the same by itself.
    std::optional<CounterHold> counters;
    if (connection_.engine() == Engine::Postgres) {
        // CounterHold is declared before the transaction and so destroyed after it: the counters'
        // lock is given back only once the transaction has committed or rolled back.
        waitForCounters();
        counters.emplace(connection_);
    }
    beginFileTransaction();
    FileTransaction transaction(connection_);
    const ImportResult result = importDownloadFile(connection_, claim.path, options, progress, prompt);
    const QDate day = options.importDate.isValid() ? options.importDate.date() : QDate::currentDate();
    connection_.execute(QStringLiteral("insert into al3data\\al3files (file_hash, file_name, file_size, session_id, "
                                       "transactions, import_date) values (%1, %2, %3, %4, %5, {d %6})")
                            .arg(quoteSql(claim.contentKey), quoteSql(QFileInfo(claim.path).fileName()))
                            .arg(claim.size)
                            .arg(options.sessionId)
                            .arg(result.transactions)
                            .arg(quoteSql(day.toString(QStringLiteral("MM/dd/yyyy")))));
    // alsoWrite runs inside the file's transaction before the commit, so if it throws, the file's
    // rows and its record roll back with it.
    if (alsoWrite)
        alsoWrite();
    transaction.commit();
    return result;
}

} // namespace al3
