/*
 * Keeps the message both as std::string for what() and as a QString.
 */
#include "base/Error.h"

namespace al3 {

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

} // namespace al3
