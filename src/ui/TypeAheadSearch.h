#pragma once

#include <QString>

class QLabel;
class QTimer;

namespace al3 {

class LiveTable;

// Type-ahead search of a list window: applies the key, shows the search text on
// the panel, moves the data set to the first row whose column starts with it
// (ignoring letter case) and shows the not-found label when there is none.
// The timer (5 seconds, single shot) clears the search when it fires. The
// search is a few queries, whatever the size of the table; a database
// error is thrown as DatabaseError for the window's key handler to show.
void typeAheadSearch(LiveTable &dataSet, QTimer &timer, QLabel &panel, const QString &column, int qtKey,
                     const QString &keyText, QString &searchText, QLabel &notFound);
void clearTypeAhead(QTimer &timer, QLabel &panel, QLabel &notFound, QString &searchText);

} // namespace al3
