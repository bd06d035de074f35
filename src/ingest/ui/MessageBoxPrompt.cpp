/*
 * Shows prompt texts as Qt message boxes over parent_, titled with the application's display name,
 * after converting carriage returns to newlines.
 */
#include "ingest/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace al3 {

namespace {
QString Title() { return QApplication::applicationDisplayName(); }
// Each carriage return becomes a newline, so "\r\n" ends up as two newlines.
QString Shown(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); }
} // namespace

// No is the default button, and anything other than Yes returns false.
bool MessageBoxPrompt::confirm(const QString &text)
{
    return QMessageBox::question(parent_, Title(), Shown(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompt::warn(const QString &text) { QMessageBox::warning(parent_, Title(), Shown(text)); }
void MessageBoxPrompt::error(const QString &text) { QMessageBox::critical(parent_, Title(), Shown(text)); }
void MessageBoxPrompt::inform(const QString &text) { QMessageBox::information(parent_, Title(), Shown(text)); }

} // namespace al3
