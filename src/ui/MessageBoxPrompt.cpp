/*
 * Shows each Prompt message in a standard Qt message box over the current parent, titled with the
 * application's display name, with carriage returns turned into line breaks first; confirm asks
 * Yes/No with No as the default button and is true only for Yes.
 */
#include "ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace al3 {

namespace {
QString title()
{
    return QApplication::applicationDisplayName();
}
// Each '\r' becomes '\n', so "a\r\nb" becomes "a\n\nb" and shows with an empty line between.
QString shown(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
} // namespace

bool MessageBoxPrompt::confirm(const QString &text)
{
    return QMessageBox::question(parent_, title(), shown(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void MessageBoxPrompt::warn(const QString &text)
{
    QMessageBox::warning(parent_, title(), shown(text));
}
void MessageBoxPrompt::error(const QString &text)
{
    QMessageBox::critical(parent_, title(), shown(text));
}
void MessageBoxPrompt::inform(const QString &text)
{
    QMessageBox::information(parent_, title(), shown(text));
}

} // namespace al3
