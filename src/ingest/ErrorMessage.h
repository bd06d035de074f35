#pragma once

#include <QString>
#include <exception>

namespace al3 {

// The text to show a person for an error of the store or of a download file:
// the richer message those errors carry, or what() for any other exception.
QString ErrorMessage(const std::exception &e);

} // namespace al3
