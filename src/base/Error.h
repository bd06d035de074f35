#pragma once

#include <QString>
#include <stdexcept>

namespace al3 {

// The base of every error the program throws: a message to show a person.
// Core code throws these (or returns a value); windows catch them at the top
// of a command and show message().
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    // The text shown to the user; subclasses may add what they know.
    virtual QString message() const { return message_; }

private:
    QString message_;
};

} // namespace al3
