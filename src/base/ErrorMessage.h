#pragma once

#include <QString>
#include <exception>

namespace al3 {

// The text to show a person for an exception: the message of the program's own
// errors, or what() for any other exception.
QString errorMessage(const std::exception &e);

// Text from a file or a folder made fit to show inside a message: every
// control character (below U+0020, U+007F to U+009F) becomes \xNN, so that
// stray bytes neither vanish nor break the message's lines.
QString visibleText(const QString &text);

} // namespace al3
