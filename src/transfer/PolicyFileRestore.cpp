/*
 * Copies chosen policy columns from an old SQLite policy file back into cpolicy, matching rows by
 * id. The file is opened read-only on its own named Qt connection, and the table named after the
 * file is checked for every column the chosen fields need. Its rows with an AL3ID are then read
 * forward in id order. Each written row is locked, updated and unlocked in turn, with a commit
 * every RowsPerCommit rows; the first row locked by another user ends the run, keeping what was
 * written before it.
 */
#include "transfer/PolicyFileRestore.h"

#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "transfer/CountedStatement.h"
#include "transfer/MaintenanceLock.h"
#include "transfer/RepairError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace al3 {

namespace {

// With 1,200 written rows, commits fall after rows 500 and 1000, and the last 200 are committed
// after the loop.
constexpr int RowsPerCommit = 500;

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // Embedded double quotes are doubled, so my"tab becomes "my""tab".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The old file's own connection, opened read-only and closed with the object.
class OldFile {
public:
    // A fresh UUID in the name keeps this connection apart from every other in Qt's process-wide
    // connection registry, another restore's included.
    explicit OldFile(const QString &path) : name_(QStringLiteral("al3restore-") + QUuid::createUuid().toString())
    {
        if (!QFileInfo(path).isFile())
            throw RepairError(QStringLiteral("The file \"%1\" does not exist.").arg(QDir::toNativeSeparators(path)));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw RepairError(QStringLiteral("The file \"%1\" could not be opened: %2")
                                  .arg(QDir::toNativeSeparators(path), db.lastError().text()));
    }
    ~OldFile()
    {
        {
            // The handle lives in its own scope so no QSqlDatabase copy is alive when
            // removeDatabase runs, as Qt requires; in restorePoliciesFromFile, db is declared
            // after old and so is destroyed first.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // Passing false keeps a closed connection from being reopened.
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

QVariant textOrNull(const QVariant &v)
{
    // A null comes back as a null of the column's type, so the bound NULL is typed rather than
    // invalid.
    return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toString());
}
QVariant numberOrNull(const QVariant &v)
{
    return v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : QVariant(v.toDouble());
}
QVariant dateOrNull(const QVariant &v)
{
    const QDate d = dateFromVariant(v);
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}
QVariant boolOrNull(const QVariant &v)
{
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::Bool));
    // After trimming and lower-casing, 1, true, t and y are true and anything else that is not
    // null, " Yes " included, is false.
    const QString t = v.toString().trimmed().toLower();
    return QVariant(t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t") ||
                    t == QLatin1String("y"));
}

} // namespace

QString oldPolicyTableName(const QString &oldFile)
{
    // completeBaseName drops only the last suffix: old/cpolicy.db gives cpolicy and a.b.db gives
    // a.b.
    return QFileInfo(oldFile).completeBaseName();
}

RestoreOutcome restorePoliciesFromFile(Connection &connection, const QString &oldFile, const RestoreFields &fields,
                                       ProgressSink &progress)
{
    const QString table = oldPolicyTableName(oldFile);
    if (table.isEmpty())
        throw RepairError(QStringLiteral("No old policy file chosen."));
    const MaintenanceLock maintenance(connection);
    const OldFile old(oldFile);
    QSqlDatabase db = old.database();

    // The file must really hold the table, with the columns the restore reads.
    QSqlQuery check(db);
    check.prepare(QStringLiteral("select name from sqlite_master where type in ('table', 'view') and name = ?"));
    check.addBindValue(table);
    if (!check.exec() || !check.next())
        throw RepairError(QStringLiteral("\"%1\" is not an old policy file: it holds no table \"%2\". Nothing was "
                                         "restored.")
                              .arg(QDir::toNativeSeparators(oldFile), table));
    const QString realName = check.value(0).toString();
    check.finish();
    // QSqlRecord matches field names without regard to case, so AL3ID and al3id count as the same
    // column.
    const QSqlRecord columns = db.record(realName);
    QStringList needed = {QStringLiteral("id"), QStringLiteral("al3id")};
    if (fields.lineOfBusiness)
        needed << QStringLiteral("type");
    if (fields.premium)
        needed << QStringLiteral("premium");
    if (fields.quotedPremium)
        needed << QStringLiteral("quotedpremium");
    if (fields.period)
        needed << QStringLiteral("periodstart") << QStringLiteral("periodend");
    if (fields.active)
        needed << QStringLiteral("active");
    if (fields.terminationDate)
        needed << QStringLiteral("termdate");
    if (fields.terminationReason)
        needed << QStringLiteral("termreason");
    for (const QString &column : std::as_const(needed)) {
        if (columns.indexOf(column) < 0)
            throw RepairError(QStringLiteral("The table \"%1\" has no column \"%2\", so it is not an old policy "
                                             "table. Nothing was restored.")
                                  .arg(table, column));
    }

    QSqlQuery counter(db);
    // The total includes rows whose AL3ID is blank; the loop skips them but still steps progress,
    // so the bar ends at total.
    if (!counter.exec(QStringLiteral("select count(*) from ") + quoteIdentifier(realName) +
                      QStringLiteral(" where AL3ID is not null")) ||
        !counter.next())
        throw RepairError(counter.lastError().text());
    const int total = counter.value(0).toInt();
    counter.finish();

    QSqlQuery rows(db);
    // Forward-only lets the driver drop rows already read instead of keeping them for backward
    // moves.
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select * from ") + quoteIdentifier(realName) +
                   QStringLiteral(" where AL3ID is not null order by id")))
        throw RepairError(rows.lastError().text());

    // The statement writes the chosen columns; with none chosen the rows are still walked.
    QStringList sets;
    // The order here must match the binds pushed in the loop, with id bound last for the where
    // clause.
    if (fields.lineOfBusiness)
        sets << QStringLiteral("\"type\"=?");
    if (fields.premium)
        sets << QStringLiteral("premium=?");
    if (fields.quotedPremium)
        sets << QStringLiteral("quotedpremium=?");
    if (fields.period)
        sets << QStringLiteral("periodstart=?") << QStringLiteral("periodend=?");
    if (fields.active)
        sets << QStringLiteral("active=?");
    if (fields.terminationDate)
        sets << QStringLiteral("termdate=?");
    if (fields.terminationReason)
        sets << QStringLiteral("termreason=?");
    const QString update =
        QStringLiteral("update cpolicy set ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" where id=?");

    RestoreOutcome outcome;
    setProgressRange(0, total, progress);
    setProgressPosition(0, progress);
    RecordLocks &locks = connection.locks();
    std::unique_ptr<Transaction> batch;
    int inBatch = 0;
    while (rows.next()) {
        ++outcome.read;
        const QSqlRecord r = rows.record();
        if (r.value(QStringLiteral("al3id")).toString().trimmed().isEmpty()) {
            ++outcome.skippedBlankId;
            stepProgress(1, progress);
            continue;
        }
        const int id = r.value(QStringLiteral("id")).toInt();
        // With no fields chosen the set list would be empty, so no statement runs and no
        // transaction is opened.
        if (sets.isEmpty()) {
            stepProgress(1, progress); // nothing chosen: walked, not written
            continue;
        }
        // The batch transaction opens at the first row that will be written, and again after each
        // commit.
        if (!batch)
            batch = std::make_unique<Transaction>(connection);
        // A lock held elsewhere stops the whole restore at that id; the rows written before it in
        // this batch are committed after the loop.
        if (locks.tryLock(QStringLiteral("cpolicy"), QString::number(id)) == LockResult::HeldByOther) {
            outcome.stoppedAt = id;
            outcome.stopReason = QStringLiteral("Record is currently locked by another user.");
            break;
        }
        QVariantList binds;
        if (fields.lineOfBusiness)
            binds << textOrNull(r.value(QStringLiteral("type")));
        if (fields.premium)
            binds << numberOrNull(r.value(QStringLiteral("premium")));
        if (fields.quotedPremium)
            binds << numberOrNull(r.value(QStringLiteral("quotedpremium")));
        if (fields.period)
            binds << dateOrNull(r.value(QStringLiteral("periodstart")))
                  << dateOrNull(r.value(QStringLiteral("periodend")));
        if (fields.active)
            binds << boolOrNull(r.value(QStringLiteral("active")));
        if (fields.terminationDate)
            binds << dateOrNull(r.value(QStringLiteral("termdate")));
        if (fields.terminationReason)
            binds << textOrNull(r.value(QStringLiteral("termreason")));
        binds << id;
        int changed = 0;
        // The record lock is released on both paths and before any commit, so it is held only for
        // the update itself.
        try {
            changed = executeCounted(connection, update, binds);
        } catch (...) {
            locks.unlock(QStringLiteral("cpolicy"), QString::number(id));
            throw;
        }
        locks.unlock(QStringLiteral("cpolicy"), QString::number(id));
        // No changed row means cpolicy has no policy with that id.
        if (changed > 0)
            ++outcome.restored;
        else
            ++outcome.skippedMissing;
        stepProgress(1, progress);
        if (++inBatch >= RowsPerCommit) {
            batch->commit();
            batch.reset();
            inBatch = 0;
        }
    }
    if (batch)
        batch->commit();
    return outcome;
}

} // namespace al3
