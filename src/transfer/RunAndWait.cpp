/*
 * Starts an external program with a plain argument list and blocks until it exits. On Windows the
 * program gets a console of its own.
 */
#include "transfer/RunAndWait.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace al3 {

RunError::RunError(const QString &program) : Error(QStringLiteral("Error running ") + program) {}

void runAndWait(const QString &program, const QStringList &parameters)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(parameters);
    // The child's output and error streams go straight to this process's channels instead of being
    // buffered here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NEW_CONSOLE; });
#endif
    process.start();
    // A wait of -1 has no time limit. Failing to start is the only error raised; the exit code and
    // the result of waitForFinished are never read.
    if (!process.waitForStarted(-1))
        throw RunError(program);
    process.waitForFinished(-1);
}

} // namespace al3
