/*
 * Imports download files as one numbered session. begin draws the session number and writes the
 * session row; import then claims one file, imports it under that number and releases the claim.
 * begin must run first, because import stamps sessionId_ into every import and it stays -1 until
 * begin sets it.
 */
#include "transfer/SessionImport.h"

#include "store/Connection.h"
#include "store/RecordHelpers.h"
#include "store/SqlLiterals.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace al3 {

SessionImport::SessionImport(Connection &connection, int userId, ProgressSink &progress, Prompt &prompt)
    : connection_(connection), userId_(userId), progress_(progress), prompt_(prompt), record_(connection)
{
}

int SessionImport::begin(const QStringList &files)
{
    sessionId_ = nextCounterWait(connection_, QStringLiteral("al3settings"), QStringLiteral("session_id"), prompt_);
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    const QDateTime now = connection_.serverNow();
    connection_.execute(QStringLiteral("insert into al3data\\al3sessions (session_id, import_by, session_date, "
                                       "session_files) values (%1, %2, {d %3}, %4)")
                            .arg(sessionId_)
                            .arg(userId_)
                            .arg(quoteSql(now.date().toString(QStringLiteral("MM/dd/yyyy"))),
                                 quoteSql(names.join(QLatin1Char('\r')) + QLatin1Char('\r'))));
    return sessionId_;
}

SessionFile SessionImport::import(const QString &file)
{
    const FileClaim claim = record_.claim(file);
    // The guard releases the claim on every way out of the method, including the early return and
    // an exception thrown by the import.
    const auto release = qScopeGuard([&] { record_.release(claim); });
    SessionFile outcome{claim, {}};
    // A file that is not claimed here comes back with an empty result and is not imported.
    if (claim.state != FileClaim::State::Claimed)
        return outcome;
    ImportOptions options;
    options.sessionId = sessionId_;
    options.importBy = userId_;
    outcome.result = record_.importClaimed(claim, options, progress_, prompt_);
    return outcome;
}

} // namespace al3
