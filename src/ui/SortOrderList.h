#pragma once

#include "report/ReportCriteria.h"

#include <QTreeWidget>

namespace al3 {

// "Sort by:": the ticked criteria with their directions, in the order the
// report sorts by them. Entries are dragged within the list to reorder; a
// double click turns an entry's direction.
class SortOrderList : public QTreeWidget {
    Q_OBJECT

public:
    explicit SortOrderList(QWidget *parent = nullptr);

    void addEntry(ReportCriterion criterion); // descending, at the end
    void removeEntry(ReportCriterion criterion);
    // Moves the entry at `from` to just before the one at `before`; -1 means the end.
    void moveEntry(int from, int before);
    void toggleDirection(int row);
    QList<ReportSortEntry> entries() const;

signals:
    void orderChanged();

protected:
    void dropEvent(QDropEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
};

} // namespace al3
