#pragma once

#include <QString>
#include <QStringList>

namespace al3 {

class Prompt;

// Starts the program with the parameters as its argument list (never through
// a shell, so no parameter can change what runs) and waits until it ends.
// When it cannot be started, warns "Error running " + program and returns
// false. The program's own exit status is not examined.
bool runAndWait(const QString &program, const QStringList &parameters, Prompt &prompt);

} // namespace al3
