#pragma once

#include <QString>
#include <exception>

namespace al3 {

// The text to show a person for an exception: the message of the program's own
// errors, or what() for any other exception.
QString errorMessage(const std::exception &e);

} // namespace al3
