/*
 * Prints every message to standard error, prefixed by its kind. Questions never wait for input.
 */
#include "base/Prompt.h"

#include <QTextStream>

namespace al3 {

namespace {
void print(const char *kind, const QString &text)
{
    QTextStream err(stderr);
    // CR becomes LF, so a break inside a message starts a new terminal line.
    err << kind << ": " << QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
}
} // namespace

bool TerminalPrompt::confirm(const QString &text)
{
    print("Question", text + (answer_ ? QStringLiteral(" [Yes]") : QStringLiteral(" [No]")));
    return answer_;
}

void TerminalPrompt::warn(const QString &text)
{
    print("Warning", text);
}
void TerminalPrompt::error(const QString &text)
{
    print("Error", text);
}
void TerminalPrompt::inform(const QString &text)
{
    print("Information", text);
}

} // namespace al3
