#pragma once

#include "store/RecordLocks.h"
#include "store/Schema.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace al3 {

class Connection;

// A table opened for browsing and editing row by row: a current row, a filter
// and an order, locate, and append/edit/post/cancel with record locks. The rows
// matching the filter are read when the table is opened or refreshed.
class LiveTable {
public:
    enum class Mode { Browse, Edit, Insert };

    // `table` as the program names it: "al3data/elements.adt", "cinfo", "al3data\al3paths".
    LiveTable(Connection &connection, const QString &table);
    ~LiveTable();
    LiveTable(const LiveTable &) = delete;
    LiveTable &operator=(const LiveTable &) = delete;

    const TableDef &definition() const { return *def_; }
    Connection &connection() const { return connection_; }

    void setFilter(const QString &condition); // in the program's dialect; applied on open/refresh
    void setOrder(const QString &columns);
    const QString &filter() const { return filter_; }
    void open();
    void close();
    bool isOpen() const { return open_; }
    void refresh(); // re-reads the rows, keeping the current row where it can

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int currentIndex() const { return current_; }
    bool eof() const { return current_ < 0 || current_ >= rowCount(); }
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int index);
    // First row whose column equals the value (or starts with it when partial).
    bool locate(const QString &column, const QVariant &value, bool caseInsensitive = true, bool partial = false);

    QVariant value(const QString &column) const;
    QString text(const QString &column) const;
    QSqlRecord record(int index) const { return rows_.at(index); }
    void setValue(const QString &column, const QVariant &value); // in Edit or Insert mode only

    Mode mode() const { return mode_; }
    LockResult lockCurrent();
    void unlockCurrent();
    void edit();   // writes a pending change first
    void append(); // a new empty row in insert mode
    void post();   // throws DatabaseError
    void cancel();

private:
    QString keyOf(const QSqlRecord &record) const;
    QString selectStatement() const;
    QSqlRecord emptyRecord() const;

    Connection &connection_;
    const TableDef *def_;
    QString filter_;
    QString order_;
    bool open_ = false;
    QList<QSqlRecord> rows_;
    int current_ = -1;
    Mode mode_ = Mode::Browse;
    QSqlRecord editRecord_;
    QString lockedKey_;
};

} // namespace al3
