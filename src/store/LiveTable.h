#pragma once

#include "store/RecordLocks.h"
#include "store/Schema.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace al3 {

class Connection;

// A table opened for browsing and editing row by row: a current row, a filter
// and an order, locate, and append/edit/post/cancel with record locks.
//
// Nothing is read when the table is opened. The rows matching the filter are
// read a page at a time, when a position inside that page is asked for (the
// current row, a view scrolling over the table as an item model), and only a
// few pages are kept. The page after one already read starts after its last
// row, so walking or scrolling on is served by the order's index. The row count is one count query, made when first
// needed. Locate asks the database for the first matching row and works out
// its position with a second count, so a table of any size is never read
// whole. Writes are keyed, bound statements.
class LiveTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Insert };

    // `table` as the program names it: "al3data/elements.adt", "cinfo", "al3data\al3paths".
    LiveTable(Connection &connection, const QString &table, QObject *parent = nullptr);
    ~LiveTable() override;

    const TableDef &definition() const { return *def_; }
    Connection &connection() const { return connection_; }

    void setFilter(const QString &condition); // in the program's dialect; applied on open/refresh
    // Columns of the table, each optionally followed by "asc" or "desc"; the
    // key columns are added to make the order total. Throws DatabaseError for
    // anything but the table's columns.
    void setOrder(const QString &columns);
    const QString &filter() const { return filter_; }
    void open();
    void close();
    bool isOpen() const { return open_; }
    void refresh(); // forgets the pages read, keeping the current row where it can

    // Rows matching the filter (one count query, kept until the next refresh).
    // Throws DatabaseError.
    int count() const;
    int currentIndex() const { return current_; }
    bool eof() const { return current_ < 0 || current_ >= count(); }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int index);
    // First row, in the table's order, whose column equals the value (or starts
    // with it when partial); the current row is unchanged when there is none.
    bool locate(const QString &column, const QVariant &value, bool caseInsensitive = true, bool partial = false);

    QVariant value(const QString &column) const;
    QString text(const QString &column) const;
    QSqlRecord record(int index) const;                          // throws DatabaseError
    void setValue(const QString &column, const QVariant &value); // in Edit or Insert mode only

    Mode mode() const { return mode_; }
    LockResult lockCurrent();
    void unlockCurrent();
    void edit();   // writes a pending change first
    void append(); // a new empty row in insert mode
    void post();   // throws DatabaseError
    void cancel();

    // The item model: one row per matching row, one column per table column.
    // A database error while a view asks leaves the cell empty; it is kept in
    // lastError() for the window to show.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const QString &lastError() const { return lastError_; }

    // Rows read by one page query, and pages kept at most.
    static constexpr int PageSize = 200;
    static constexpr int PagesKept = 16;

private:
    struct OrderTerm {
        QString column;
        bool descending = false;
    };
    QString keyOf(const QSqlRecord &record) const;
    QString whereFilter() const;
    QString orderClause() const;
    const QList<QSqlRecord> &page(int number) const;
    // The condition for the rows before (or after) the row in the table's
    // order, with its values appended to binds; empty when there are none.
    QString beyond(const QSqlRecord &row, bool after, QVariantList &binds) const;
    // Position of the row in the table's order (rows before it), or -1 when the
    // row with that key does not match the filter.
    int positionOf(const QSqlRecord &keyRecord) const;
    void forgetRows();
    void resetRows(const QSqlRecord *keep);
    QSqlRecord emptyRecord() const;

    Connection &connection_;
    const TableDef *def_;
    QString filter_;
    QList<OrderTerm> order_;
    bool open_ = false;
    mutable int count_ = -1;
    mutable QHash<int, QList<QSqlRecord>> pages_;
    mutable QString lastError_;
    int current_ = -1;
    Mode mode_ = Mode::Browse;
    QSqlRecord editRecord_;
    QSqlRecord editOriginal_;
    QString lockedKey_;
};

} // namespace al3
