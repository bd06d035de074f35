#include "transfer/TransferRun.h"

#include "assign/AssignmentEngine.h"
#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "import/AL3TransferMethods.h"
#include "store/Connection.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "transfer/DirectoryControl.h"
#include "transfer/ImportedFiles.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace al3 {

namespace {

const QString SessionsLabel = QStringLiteral("al3data\\al3sessions");

bool pathBefore(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::unique_ptr<LiveTable> sessionTable(Connection &connection, int sessionId)
{
    auto table = std::make_unique<LiveTable>(connection, SessionsLabel);
    table->setFilter(QStringLiteral("session_id = ") + QString::number(sessionId));
    table->open();
    return table;
}

} // namespace

TransferRun::TransferRun(Connection &connection, ZipArchive &zip, Prompt &prompt, ProgressSink &progress)
    : connection_(connection), zip_(zip), prompt_(prompt), progress_(progress)
{
}

void TransferRun::addFile(const QString &path, int pathId)
{
    for (const TransferFile &f : files_) {
        if (f.path == path)
            return; // a file is listed once, whichever way it came
    }
    const auto at = std::lower_bound(files_.begin(), files_.end(), path,
                                     [](const TransferFile &f, const QString &p) { return pathBefore(f.path, p); });
    files_.insert(at, TransferFile{path, pathId});
}

void TransferRun::removeFile(int index)
{
    if (index >= 0 && index < files_.size())
        files_.removeAt(index);
}

bool TransferRun::deleteFile(int index)
{
    if (index < 0 || index >= files_.size())
        return false;
    if (!DirectoryControl::removeFile(files_.at(index).path))
        return false;
    files_.removeAt(index);
    return true;
}

void TransferRun::initializeFileListFromPaths()
{
    files_.clear();
    bool useCarrierRights = false;
    bool useDirectoryRights = false;
    readRightsSwitches(useCarrierRights, useDirectoryRights);
    Query query(connection_);
    if (userId_ > 0 && useDirectoryRights)
        openQuery(query, QStringLiteral("select p.id, p.path from al3data\\al3rights r, al3data\\al3paths p "
                                        "where r.link_type=1 and r.user_id=") +
                             QString::number(userId_) +
                             QStringLiteral(" and r.link_id=p.id order by p.path_description"));
    else
        openQuery(query, QStringLiteral("select id, path from al3data\\al3paths order by path_description"));
    QList<TransferFile> paths;
    for (; !query.eof(); query.next())
        paths << TransferFile{query.text(QStringLiteral("path")), query.integer(QStringLiteral("id"))};
    query.close();
    for (const TransferFile &p : paths)
        populateFilesFromDirectory(p.pathId, p.path);
}

void TransferRun::populateFilesFromDirectory(int number, const QString &path)
{
    QStringList unusable;
    for (const QString &file : DirectoryControl::listFiles(path.trimmed(), &unusable))
        addFile(file, number);
    if (!unusable.isEmpty()) {
        QStringList shown;
        for (const QString &name : unusable)
            shown << visibleText(QDir::toNativeSeparators(name));
        prompt_.warn(QStringLiteral("These files cannot be transferred: their names are not valid text on this "
                                    "system. Rename them to transfer them.\n%1")
                         .arg(shown.join(QLatin1Char('\n'))));
    }
}

bool TransferRun::addSession(int sessionId)
{
    auto table = sessionTable(connection_, sessionId);
    if (appendRecord(SessionsLabel, *table, prompt_))
        return false;
    table->setValue(QStringLiteral("session_id"), sessionId);
    table->setValue(QStringLiteral("import_by"), userId_);
    table->setValue(QStringLiteral("session_date"), connection_.serverNow().date());
    table->setValue(QStringLiteral("session_files"), QString());
    return !postRecord(SessionsLabel, *table, prompt_);
}

void TransferRun::updateSessionFiles(int sessionId, const QString &entryName)
{
    auto table = sessionTable(connection_, sessionId);
    if (!table->locate(QStringLiteral("session_id"), sessionId))
        return;
    if (editRecord(SessionsLabel, *table, prompt_))
        return;
    table->setValue(QStringLiteral("session_files"),
                    table->text(QStringLiteral("session_files")) + entryName + QLatin1Char('\r'));
    postRecord(SessionsLabel, *table, prompt_);
}

QString TransferRun::todaysArchive() const
{
    QString folder = backupPath_;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + dailyArchiveName(QDate::currentDate());
}

QString TransferRun::backupFiles(const QString &path)
{
    DirectoryControl::ensureDirectory(backupPath_);
    return zip_.add(todaysArchive(), {path}).value(0);
}

QString TransferRun::timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss AP"));
}

TransferOutcome TransferRun::transfer()
{
    TransferOutcome outcome;
    int fileCounter = 0;
    try {
        outcome.sessionId =
            nextCounterWait(connection_, QStringLiteral("al3settings"), QStringLiteral("session_id"), prompt_);
        addSession(outcome.sessionId);
    } catch (const std::exception &e) {
        outcome.error = errorMessage(e);
        prompt_.error(outcome.error);
        return outcome;
    }

    ImportedFiles record(connection_);
    while (!files_.isEmpty()) {
        const TransferFile file = files_.first();
        const QString fileName = QFileInfo(file.path).fileName();
        const QString shownName = htmlEscape(visibleText(fileName));
        const auto stop = [&](const std::exception &e) {
            outcome.failedFile = file.path;
            outcome.error = QStringLiteral("The transfer stopped at \"%1\"; the file stays in its folder.\n%2")
                                .arg(visibleText(QDir::toNativeSeparators(file.path)), errorMessage(e));
            progress_.setLabel(QString());
            prompt_.error(outcome.error);
        };
        FileClaim claim;
        try {
            claim = record.claim(file.path);
        } catch (const std::exception &e) {
            stop(e);
            return outcome;
        }
        if (claim.state == FileClaim::State::TakenElsewhere) {
            // Not a failure: the other workstation stores it, once.
            summaryRows_ << buildSummaryRow(fileCounter, shownName,
                                            QStringLiteral("transferred by another workstation"), QString(), 0);
            ++fileCounter;
            outcome.takenElsewhere << file.path;
            files_.removeIf([&file](const TransferFile &f) { return f.path == file.path; });
            notifySummary();
            continue;
        }
        try {
            updateSessionFiles(outcome.sessionId, backupFiles(file.path));
            if (claim.state == FileClaim::State::AlreadyImported) {
                const QString when = QStringLiteral("already imported in session %1 of %2")
                                         .arg(claim.importedSession)
                                         .arg(claim.importedOn.toString(QStringLiteral("MM/dd/yyyy")));
                summaryRows_ << buildSummaryRow(fileCounter, shownName, when, QString(), 0);
                outcome.alreadyImported << file.path;
            } else {
                const QString start = timeText(QTime::currentTime());
                const ImportOptions options{outcome.sessionId, file.pathId, userId_, connection_.serverNow()};
                const int count = record.importClaimed(claim, options, progress_, prompt_).transactions;
                const QString end = timeText(QTime::currentTime());
                summaryRows_ << buildSummaryRow(fileCounter, shownName, start, end, count);
                outcome.transactions += count;
                if (count == 0) {
                    outcome.withoutTransactions << file.path;
                    prompt_.warn(QStringLiteral("The download file \"%1\" holds no transactions (it is empty or "
                                                "blank); it was archived and removed.")
                                     .arg(visibleText(QDir::toNativeSeparators(file.path))));
                }
            }
            ++fileCounter;
            notifySummary();
        } catch (const std::exception &e) {
            record.release(claim);
            stop(e);
            return outcome;
        }
        // The import is committed with its record: the file as delivered is in
        // the archive, and it can never be imported twice.
        if (!DirectoryControl::removeFile(file.path))
            prompt_.warn(QStringLiteral("The file \"%1\" was transferred but could not be deleted; it will not be "
                                        "imported again, but remove it from its folder.")
                             .arg(visibleText(QDir::toNativeSeparators(file.path))));
        record.release(claim);
        files_.removeIf([&file](const TransferFile &f) { return f.path == file.path; });
        ++outcome.filesTransferred;
    }

    try {
        bool useCarrierRights = false;
        bool useDirectoryRights = false;
        readRightsSwitches(useCarrierRights, useDirectoryRights);
        const AutoUpdateResult assigned =
            autoUpdateKnownPolicies(connection_, progress_, userId_, useDirectoryRights, useCarrierRights);
        outcome.autoAssigned = static_cast<int>(assigned.assigned.size());
        Query query(connection_);
        outcome.unassigned = countUnassignedTransactions(query);
    } catch (const std::exception &e) {
        outcome.error = errorMessage(e);
        progress_.setLabel(QString());
        prompt_.error(outcome.error);
        return outcome;
    }
    summaryRows_ << buildSummaryRow(1, QString(), QString(), QStringLiteral("<b>Unassigned:</b>"), outcome.unassigned);
    summaryRows_ << buildSummaryRow(1, QString(), QString(), QString(), -1);
    notifySummary();
    return outcome;
}

QString TransferRun::summaryTemplate() const
{
    return htmlPath_ + QStringLiteral("/transactions.html");
}

QString TransferRun::summaryPage() const
{
    TemplateProducer producer(
        [this](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
            if (tag == QLatin1String("transactions"))
                return summaryRows_.join(QString());
            return std::nullopt;
        });
    producer.setTemplateFile(summaryTemplate());
    return producer.produce();
}

void TransferRun::readRightsSwitches(bool &useCarrierRights, bool &useDirectoryRights)
{
    Query query(connection_);
    openQuery(query, QStringLiteral("select use_carrier_rights, use_directory_rights from al3data\\al3settings"));
    useCarrierRights = !query.eof() && query.logical(QStringLiteral("use_carrier_rights"));
    useDirectoryRights = !query.eof() && query.logical(QStringLiteral("use_directory_rights"));
}

void TransferRun::notifySummary()
{
    if (summaryChanged_)
        summaryChanged_();
}

} // namespace al3
