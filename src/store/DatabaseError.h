#pragma once

#include "base/Error.h"
#include <QString>

namespace al3 {

// A failed statement: the engine's own text and the statement as it was run.
// Thrown by the store; every window command catches it at its top.
class DatabaseError : public Error {
public:
    DatabaseError(const QString &engineText, const QString &statement = {});
    const QString &engineText() const { return engineText_; }
    const QString &statement() const { return statement_; }
    // The engine text, then the statement on a line of its own when known.
    QString message() const override;

private:
    QString engineText_;
    QString statement_;
};

} // namespace al3
