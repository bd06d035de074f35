#pragma once

#include "base/Error.h"

#include <QString>
#include <QStringList>

namespace al3 {

// A program that could not be started: "Error running " + its path.
class RunError : public Error {
public:
    explicit RunError(const QString &program);
};

// Starts the program with the parameters as its argument list (never through
// a shell, so no parameter can change what runs) and waits until it ends.
// Throws RunError when it cannot be started. The program's own exit status is
// not examined.
void runAndWait(const QString &program, const QStringList &parameters);

} // namespace al3
