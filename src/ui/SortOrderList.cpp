/*
 * Keeps an ordered list of report sort criteria: each row holds its criterion and a descending
 * flag in column 0's item data, and column 1 shows that direction as text. Adding, removing,
 * moving and turning entries all end by emitting orderChanged, so a listener can rebuild the
 * report from entries(). Drag and drop is limited to this list and goes through moveEntry, which
 * keeps every item top-level.
 */
#include "ui/SortOrderList.h"

#include <QDropEvent>

namespace al3 {

namespace {
// The criterion is stored as its int value and cast back in entries(). The descending flag sits in
// the next role of the same column.
constexpr int CriterionRole = Qt::UserRole;
constexpr int DescendingRole = Qt::UserRole + 1;
} // namespace

SortOrderList::SortOrderList(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setColumnWidth(0, 165);
    setColumnWidth(1, 100);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { toggleDirection(indexOfTopLevelItem(item)); });
}

void SortOrderList::addEntry(ReportCriterion criterion)
{
    auto *item = new QTreeWidgetItem({criterionCaption(criterion), sortDirectionText(true)});
    item->setData(0, CriterionRole, int(criterion));
    item->setData(0, DescendingRole, true);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    addTopLevelItem(item);
    emit orderChanged();
}

void SortOrderList::removeEntry(ReportCriterion criterion)
{
    // Walks backwards so that taking an item out does not shift the indices still to be visited.
    // Every entry with that criterion goes, and orderChanged is emitted even when none matched.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        if (topLevelItem(i)->data(0, CriterionRole).toInt() == int(criterion))
            delete takeTopLevelItem(i);
    emit orderChanged();
}

void SortOrderList::moveEntry(int from, int before)
{
    if (from < 0 || from >= topLevelItemCount() || from == before)
        return;
    QTreeWidgetItem *item = takeTopLevelItem(from);
    // Once `from` is taken out, the rows after it move up by one, hence `before - 1`. For example,
    // moving row 0 before row 3 inserts at 2, just ahead of the old row 3. A `before` out of
    // range, including -1, appends.
    if (before < 0 || before > topLevelItemCount())
        addTopLevelItem(item);
    else
        insertTopLevelItem(before > from ? before - 1 : before, item);
    setCurrentItem(item);
    emit orderChanged();
}

void SortOrderList::toggleDirection(int row)
{
    // With no entry chosen nothing turns, but the report is still brought up to date.
    if (QTreeWidgetItem *item = topLevelItem(row)) {
        // Flips the stored flag and rewrites column 1 from it, so the flag and its text always
        // agree.
        const bool descending = !item->data(0, DescendingRole).toBool();
        item->setData(0, DescendingRole, descending);
        item->setText(1, sortDirectionText(descending));
    }
    emit orderChanged();
}

QList<ReportSortEntry> SortOrderList::entries() const
{
    QList<ReportSortEntry> out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out << ReportSortEntry{ReportCriterion(topLevelItem(i)->data(0, CriterionRole).toInt()),
                               topLevelItem(i)->data(0, DescendingRole).toBool()};
    return out;
}

void SortOrderList::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from any other source are refused here and in dragMoveEvent, so only internal moves
    // are offered.
    if (event->source() == this)
        QTreeWidget::dragEnterEvent(event);
    else
        event->ignore();
}

void SortOrderList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this)
        QTreeWidget::dragMoveEvent(event);
    else
        event->ignore();
}

void SortOrderList::dropEvent(QDropEvent *event)
{
    // Only drags from this list; the entry lands just before the one dropped
    // on, or at the end on empty space. The tree's own drop would nest it.
    if (event->source() != this || !currentItem()) {
        event->ignore();
        return;
    }
    const int from = indexOfTopLevelItem(currentItem());
    // With no item under the drop point, -1 makes moveEntry append. The drop action is then set to
    // ignore, so the finished drag is not treated as a move that removes rows; moveEntry has
    // already placed the item.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    moveEntry(from, target ? indexOfTopLevelItem(target) : -1);
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

} // namespace al3
