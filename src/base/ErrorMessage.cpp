#include "base/ErrorMessage.h"

#include "base/Error.h"

namespace al3 {

QString errorMessage(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

} // namespace al3
