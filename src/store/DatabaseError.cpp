/*
 * Carries a failed statement's engine text, cut to 600 characters for engineText, together with
 * the statement itself.
 */
#include "store/DatabaseError.h"

namespace al3 {

DatabaseError::DatabaseError(const QString &engineText, const QString &statement)
    : Error(engineText), engineText_(engineText.left(600)), statement_(statement)
{
}

QString DatabaseError::message() const
{
    return statement_.isEmpty() ? engineText_ : engineText_ + QLatin1Char('\n') + statement_;
}

} // namespace al3
