/*
 * Turns one key press into a change of the type-ahead text and reports which change was made, so
 * the caller can decide what to show.
 */
#include "ui/TypeAhead.h"

#include <Qt>

namespace al3 {

namespace {
bool searchable(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char(' ') || c == QLatin1Char(',') ||
           c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('=');
}
} // namespace

TypeAheadAction applyTypeAheadKey(QString &searchText, int qtKey, const QString &keyText)
{
    // Only a single searchable character is appended; "a" adds "A". Anything else falls through to
    // the key checks.
    if (keyText.size() == 1 && searchable(keyText.front())) {
        searchText += keyText.toUpper();
        return TypeAheadAction::Appended;
    }
    if (qtKey == Qt::Key_Backspace) {
        // A blank search is left alone. Otherwise exactly one character goes, even a trailing
        // space.
        if (searchText.trimmed().isEmpty())
            return TypeAheadAction::Ignored;
        searchText.chop(1);
        return TypeAheadAction::Erased;
    }
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return TypeAheadAction::Cleared;
    return TypeAheadAction::Ignored;
}

} // namespace al3
