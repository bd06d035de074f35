/*
 * Runs a list window's type-ahead search, keeping the typed text, its panel, the not-found label
 * and the clear timer in step with each key.
 */
#include "ui/TypeAheadSearch.h"

#include "store/LiveTable.h"
#include "ui/TypeAhead.h"

#include <QLabel>
#include <QTimer>

namespace al3 {

void typeAheadSearch(LiveTable &dataSet, QTimer &timer, QLabel &panel, const QString &column, int qtKey,
                     const QString &keyText, QString &searchText, QLabel &notFound)
{
    // The timer is stopped first and restarted at the end, so the 5-second clear counts from the
    // last key press.
    timer.stop();
    switch (applyTypeAheadKey(searchText, qtKey, keyText)) {
    case TypeAheadAction::Erased:
        notFound.hide();
        break;
    case TypeAheadAction::Cleared:
        clearTypeAhead(timer, panel, notFound, searchText);
        break;
    case TypeAheadAction::Appended:
    case TypeAheadAction::Ignored:
        break;
    }
    // After a clear, searchText is empty, so the panel gets a single space and the timer is still
    // restarted. notFound shows when locate finds no row.
    if (!searchText.trimmed().isEmpty()) {
        panel.setText(QLatin1Char(' ') + searchText);
        notFound.setVisible(!dataSet.locate(column, searchText, true, true));
    } else {
        panel.setText(QStringLiteral(" "));
    }
    timer.start(5000);
}

void clearTypeAhead(QTimer &timer, QLabel &panel, QLabel &notFound, QString &searchText)
{
    timer.stop();
    notFound.hide();
    panel.clear();
    searchText.clear();
}

} // namespace al3
