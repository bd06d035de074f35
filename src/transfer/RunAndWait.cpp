#include "transfer/RunAndWait.h"

#include "base/Prompt.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace al3 {

bool runAndWait(const QString &program, const QStringList &parameters, Prompt &prompt)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(parameters);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NEW_CONSOLE; });
#endif
    process.start();
    if (!process.waitForStarted(-1)) {
        prompt.warn(QStringLiteral("Error running ") + program);
        return false;
    }
    process.waitForFinished(-1);
    return true;
}

} // namespace al3
