/*
 * Serves one table as an ordered, filtered cursor and as a flat item model over it. Opening or
 * refreshing only drops cached state. count runs a single count query, page reads PageSize rows at
 * a time into a small cache keyed by page number, and record maps a row index onto its page.
 * beyond builds the condition for rows before or after a given row in the order; page uses it to
 * continue from the previous page, and positionOf uses it to count the rows ahead. edit and append
 * copy a row into editRecord_, setValue changes it, and post writes it and repositions on the
 * written row.
 */
#include "store/LiveTable.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <algorithm>

namespace al3 {

namespace {

QString physicalName(const TableDef &t)
{
    // Tables the program owns are addressed in the al3data schema; every other table is addressed
    // by its bare name.
    return t.own ? QStringLiteral("al3data.") + t.name : t.name;
}

QString quoted(const QString &column)
{
    // The double quotes make the name an identifier even when it is a keyword. Every caller passes
    // names taken from the table definition, not from user text.
    return QLatin1Char('"') + column + QLatin1Char('"');
}

bool isText(const ColumnDef &c)
{
    return c.type == ColumnType::Character || c.type == ColumnType::Memo;
}

// A null value passes through unchanged. A date is stored as ISO text, read either from a QDate or
// from ISO text, and a date that cannot be read becomes null instead of failing. A logical value
// becomes a bool. Any other value passes through as given.
QVariant storable(const ColumnDef &c, const QVariant &v)
{
    if (v.isNull())
        return v;
    if (c.type == ColumnType::Date) {
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    }
    if (c.type == ColumnType::Logical)
        return v.toBool();
    return v;
}

// A statement with bound values, run on the connection; throws DatabaseError.
QSqlQuery run(Connection &connection, const QString &sql, const QVariantList &binds)
{
    // The query is forward-only because each result is read once, from front to back.
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    // The SQL goes through the connection's translate before prepare, while the error reports the
    // text as written.
    if (!q.prepare(connection.translate(sql)))
        throw DatabaseError(q.lastError().text(), sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        throw DatabaseError(q.lastError().text(), sql);
    return q;
}

} // namespace

// findTable resolves the program's table name. An unknown name throws here, so every other method
// can rely on def_ not being null.
LiveTable::LiveTable(Connection &connection, const QString &table, QObject *parent)
    : QAbstractTableModel(parent), connection_(connection), def_(findTable(table))
{
    if (!def_)
        throw DatabaseError(QStringLiteral("Unknown table: %1").arg(table));
}

LiveTable::~LiveTable()
{
    // A destructor must not throw, so a failure to release the lock is dropped here.
    try {
        unlockCurrent();
    } catch (const DatabaseError &) {
    }
}

// The filter is only stored here. whereFilter reads it on the next count, page or locate, and open
// or refresh drops what was read under the old filter.
void LiveTable::setFilter(const QString &condition)
{
    filter_ = condition;
}

// For example, "b desc, a" on a table keyed by (a, c) gives the terms b desc, a asc, c asc. A key
// column the caller already named keeps the caller's direction. The direction word is matched in
// any case. A part that names an unknown column, has more than two words, or has a direction other
// than asc or desc throws.
void LiveTable::setOrder(const QString &columns)
{
    QList<OrderTerm> terms;
    for (const QString &part : columns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const ColumnDef *c = def_->column(words.first());
        const QString direction = words.value(1).toLower();
        if (!c || words.size() > 2 ||
            (words.size() == 2 && direction != QLatin1String("asc") && direction != QLatin1String("desc")))
            throw DatabaseError(QStringLiteral("%1 cannot order the table %2.").arg(part.trimmed(), def_->name));
        // The column name is stored as the definition spells it, not as the caller typed it.
        terms << OrderTerm{c->name, direction == QLatin1String("desc")};
    }
    // The key columns are appended so that no two rows tie in the order. beyond and positionOf
    // depend on that to give each row a single position.
    for (const QString &k : def_->key) {
        const bool present =
            std::any_of(terms.cbegin(), terms.cend(), [&k](const OrderTerm &t) { return t.column == k; });
        if (!present)
            terms << OrderTerm{k, false};
    }
    // order_ is replaced only after every part has been checked, so a throw leaves the previous
    // order in place.
    order_ = terms;
}

QString LiveTable::whereFilter() const
{
    // A blank filter becomes 1=1 so that callers can always append " and ...". The parentheses
    // stop an "or" inside the filter from binding with the terms appended after it.
    return filter_.trimmed().isEmpty() ? QStringLiteral("1=1") : QStringLiteral("(") + filter_ + QStringLiteral(")");
}

QString LiveTable::orderClause() const
{
    // With no order terms, which happens only on a table without key columns, no clause is emitted
    // and rows come back in whatever order the engine returns them.
    if (order_.isEmpty())
        return QString();
    // Each engine's own place for null values, so its indexes serve the order;
    // positionOf follows the same rule.
    QStringList parts;
    for (const OrderTerm &t : order_)
        parts << quoted(t.column) + (t.descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    return QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

void LiveTable::forgetRows()
{
    // A count_ of -1 means not yet counted. The next count() runs the query again.
    count_ = -1;
    pages_.clear();
    lastError_.clear();
}

void LiveTable::open()
{
    // When no order has been set and the table has a key, an empty column list gives the key
    // columns ascending.
    if (order_.isEmpty() && !def_->key.isEmpty())
        setOrder(QString());
    // The reset brackets tell attached views to ask for rowCount and data again.
    beginResetModel();
    forgetRows();
    open_ = true;
    // Position 0 is the first row, or eof when nothing matches, because eof compares current_ with
    // count().
    current_ = 0;
    mode_ = Mode::Browse;
    endResetModel();
}

void LiveTable::close()
{
    // The lock is released before the rows are dropped; after close, current_ of -1 reads as eof.
    unlockCurrent();
    beginResetModel();
    forgetRows();
    open_ = false;
    current_ = -1;
    mode_ = Mode::Browse;
    endResetModel();
}

// After the reset, the current row is the kept row's new position when that row still matches the
// filter. Otherwise the old index is clamped into range, or set to 0 when nothing is left. For
// example, an old index of 250 with 240 rows now becomes 239.
void LiveTable::resetRows(const QSqlRecord *keep)
{
    const int oldIndex = current_;
    beginResetModel();
    forgetRows();
    endResetModel();
    // positionOf runs queries of its own and can throw after the model has already been reset.
    const int at = keep ? positionOf(*keep) : -1;
    current_ = at >= 0 ? at : (count() == 0 ? 0 : qBound(0, oldIndex, count() - 1));
}

void LiveTable::refresh()
{
    if (!open_) {
        open();
        return;
    }
    // The current row is read before forgetRows drops the cached pages, so that resetRows can find
    // it again by its key.
    QSqlRecord keep;
    try {
        if (!eof())
            keep = record(current_);
    } catch (const DatabaseError &) {
        // The row went away on another workstation: the position is kept instead.
    }
    resetRows(keep.isEmpty() ? nullptr : &keep);
}

int LiveTable::count() const
{
    // A closed table counts zero rows, so eof is true and record always throws.
    if (!open_)
        return 0;
    if (count_ < 0) {
        QSqlQuery q = run(connection_,
                          QStringLiteral("select count(*) from ") + physicalName(*def_) + QStringLiteral(" where ") +
                              whereFilter(),
                          {});
        // count_ is mutable so that this const call can cache the result until forgetRows clears
        // it.
        count_ = q.next() ? q.value(0).toInt() : 0;
    }
    return count_;
}

const QList<QSqlRecord> &LiveTable::page(int number) const
{
    auto found = pages_.constFind(number);
    if (found != pages_.constEnd())
        return *found;
    // Eviction example: with pages 0 to 15 cached and page 30 asked for, page 0 is the farthest
    // (30 away) and is dropped. On a tie, the page met first in the hash's iteration order stays
    // chosen.
    if (pages_.size() >= PagesKept) {
        // Forget the page farthest from the one asked for.
        int farthest = pages_.constBegin().key();
        for (auto it = pages_.constBegin(); it != pages_.constEnd(); ++it) {
            if (qAbs(it.key() - number) > qAbs(farthest - number))
                farthest = it.key();
        }
        pages_.remove(farthest);
    }
    // Scrolling on from the page before starts after its last row, through
    // the order's index; a page reached any other way is counted off from the
    // start. Numbers are appended, not substituted: the filter may hold "%".
    QString where = whereFilter();
    // The product is computed in 64 bits so that a large page number cannot overflow int. For
    // example, page 3 starts at offset 600.
    QString offset = QStringLiteral(" offset ") + QString::number(qint64(number) * PageSize);
    QVariantList binds;
    const auto previous = pages_.constFind(number - 1);
    // Only a full previous page can have rows after it, and beyond needs the key to make the order
    // total. When both hold, the condition starts right after that page's last row, and the offset
    // is dropped.
    if (previous != pages_.constEnd() && previous->size() == PageSize && !def_->key.isEmpty()) {
        const QString after = beyond(previous->last(), true, binds);
        if (!after.isEmpty()) {
            where += QStringLiteral(" and (") + after + QStringLiteral(")");
            offset.clear();
        }
    }
    QSqlQuery q = run(connection_,
                      QStringLiteral("select * from ") + physicalName(*def_) + QStringLiteral(" where ") + where +
                          orderClause() + QStringLiteral(" limit ") + QString::number(PageSize) + offset,
                      binds);
    QList<QSqlRecord> rows;
    rows.reserve(PageSize);
    while (q.next())
        rows.append(q.record());
    // The returned reference points into the cache and lasts only until the cache next changes,
    // which is why record copies the row out.
    return *pages_.insert(number, rows);
}

QSqlRecord LiveTable::record(int index) const
{
    // For example, index 450 falls on page 2, at position 50 in that page. count() itself may run
    // a query and throw.
    if (index < 0 || index >= count())
        throw DatabaseError(QStringLiteral("No current row in %1.").arg(def_->name));
    const QList<QSqlRecord> &rows = page(index / PageSize);
    const int at = index % PageSize;
    if (at >= rows.size()) // rows deleted elsewhere since the count
        throw DatabaseError(QStringLiteral("The row is no longer in %1.").arg(def_->name));
    return rows.at(at);
}

// Example on PostgreSQL with order a asc, k asc, a row with a=5 and k=9, and after true: the
// result is "(("a" is null or "a" > ?)) or ("a" = ? and ("k" is null or "k" > ?))", with binds 5,
// 5, 9. Each term repeats the equalities of the earlier columns and then steps beyond on one
// column.
QString LiveTable::beyond(const QSqlRecord &r, bool after, QVariantList &binds) const
{
    // Earlier (later) in the first order column, or equal in it and earlier
    // (later) in the next one, and so on. SQLite sorts null values as the
    // smallest, PostgreSQL as the largest.
    const bool nullsSmallest = connection_.engine() == Engine::Sqlite;
    QStringList terms;
    QStringList equalSoFar;
    QVariantList equalBinds;
    for (const OrderTerm &t : order_) {
        const QVariant v = r.value(t.column);
        const QString c = quoted(t.column);
        // This is true when null values of this column sort on the side being sought, which
        // depends on the engine, the term's direction and after.
        const bool nullsOnThisSide = (nullsSmallest != t.descending) != after;
        QString beyondThis;
        QVariantList beyondBinds;
        // For a null value, rows beyond it in this column are the non-null ones only when nulls
        // sit on the other side. Otherwise nothing in this column is beyond, since the other nulls
        // are equal to it, and no term is added.
        if (v.isNull()) {
            if (!nullsOnThisSide)
                beyondThis = c + QStringLiteral(" is not null");
        } else {
            // Descending order flips the comparison, and so does looking after instead of before:
            // ascending with after uses ">".
            beyondThis = c + (t.descending != after ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            if (nullsOnThisSide)
                beyondThis =
                    QStringLiteral("(") + c + QStringLiteral(" is null or ") + beyondThis + QStringLiteral(")");
            beyondBinds << v;
        }
        if (!beyondThis.isEmpty()) {
            QStringList term = equalSoFar;
            term << beyondThis;
            terms << QStringLiteral("(") + term.join(QStringLiteral(" and ")) + QStringLiteral(")");
            binds << equalBinds << beyondBinds;
        }
        // Null compares equal only through "is null", because "= ?" never matches a null.
        if (v.isNull()) {
            equalSoFar << c + QStringLiteral(" is null");
        } else {
            equalSoFar << c + QStringLiteral(" = ?");
            equalBinds << v;
        }
    }
    // The result is empty when no column gave a term, for example asking for the rows before a row
    // that is first in the order.
    return terms.join(QStringLiteral(" or "));
}

// The row is read again by its key under the filter, since the record passed in may be stale or
// hold only the key columns. The rows beyond it (before it) are then counted, and that count is
// its position. With no key columns, the first row the filter returns is taken.
int LiveTable::positionOf(const QSqlRecord &keyRecord) const
{
    // The row as stored now, with the columns of the order.
    QString where = whereFilter();
    QVariantList binds;
    for (const QString &k : def_->key) {
        if (keyRecord.isNull(k)) {
            where += QStringLiteral(" and ") + quoted(k) + QStringLiteral(" is null");
        } else {
            where += QStringLiteral(" and ") + quoted(k) + QStringLiteral(" = ?");
            binds << keyRecord.value(k);
        }
    }
    QSqlQuery row = run(
        connection_, QStringLiteral("select * from ") + physicalName(*def_) + QStringLiteral(" where ") + where, binds);
    if (!row.next())
        return -1;
    const QSqlRecord r = row.record();
    // The first result is released before the second query runs on the same connection.
    row.finish();

    binds.clear();
    const QString before = beyond(r, false, binds);
    // When there are no rows before, the row is first and its position is 0 without a second
    // query.
    if (before.isEmpty())
        return 0;
    QSqlQuery q =
        run(connection_,
            QStringLiteral("select count(*) from %1 where %2 and (%3)").arg(physicalName(*def_), whereFilter(), before),
            binds);
    return q.next() ? q.value(0).toInt() : 0;
}

void LiveTable::first()
{
    // first does not check the count; on an empty result, position 0 is already eof.
    current_ = 0;
}
void LiveTable::next()
{
    // next can step to count(), one past the last row, which eof reports as true.
    if (current_ < count())
        ++current_;
}
void LiveTable::prior()
{
    if (current_ > 0)
        --current_;
}
void LiveTable::last()
{
    // On an empty result this gives -1, which is also eof.
    current_ = count() - 1;
}
void LiveTable::moveTo(int index)
{
    // The index is clamped to the range from -1 to count(), and both ends of that range are eof.
    current_ = qBound(-1, index, count());
}

// A partial match compares only the first characters of the column, cast to text when the column
// is not text. For example, "ab" with caseInsensitive becomes upper(substr(col, 1, 2)) = 'AB'. A
// whole case-insensitive match applies only to text columns. Any other match binds the value in
// its stored form. The query is ordered and limited to 1, so the first match in the table's order
// wins, and positionOf turns that row into an index.
bool LiveTable::locate(const QString &column, const QVariant &value, bool caseInsensitive, bool partial)
{
    const ColumnDef *c = def_->column(column);
    if (!c)
        throw DatabaseError(QStringLiteral("Column not found: %1").arg(column));
    const QString name = quoted(c->name);
    QString match;
    QVariantList binds;
    if (partial) {
        QString wanted = value.toString();
        const QString text = isText(*c) ? name : QStringLiteral("cast(%1 as varchar)").arg(name);
        match = QStringLiteral("substr(%1, 1, %2)").arg(text).arg(wanted.size());
        if (caseInsensitive) {
            match = QStringLiteral("upper(%1)").arg(match);
            wanted = wanted.toUpper();
        }
        match += QStringLiteral(" = ?");
        binds << wanted;
    } else if (caseInsensitive && isText(*c)) {
        match = QStringLiteral("upper(%1) = ?").arg(name);
        binds << value.toString().toUpper();
    } else {
        match = name + QStringLiteral(" = ?");
        // storable makes a date or logical value compare in the same form that post writes.
        binds << storable(*c, value);
    }
    QSqlQuery q = run(connection_,
                      QStringLiteral("select * from %1 where %2 and %3%4 limit 1")
                          .arg(physicalName(*def_), whereFilter(), match, orderClause()),
                      binds);
    if (!q.next())
        return false;
    const QSqlRecord found = q.record();
    q.finish();
    const int at = positionOf(found);
    // The row may stop matching between the two queries. In that case locate reports false and the
    // current row stays where it was.
    if (at < 0)
        return false;
    current_ = at;
    return true;
}

QVariant LiveTable::value(const QString &column) const
{
    // In edit or insert mode the pending record answers; in browse mode the current row answers,
    // or a null value at eof.
    if (mode_ != Mode::Browse)
        return editRecord_.value(column);
    return eof() ? QVariant() : record(current_).value(column);
}

QString LiveTable::text(const QString &column) const
{
    return value(column).toString();
}

void LiveTable::setValue(const QString &column, const QVariant &value)
{
    if (mode_ == Mode::Browse)
        throw DatabaseError(QStringLiteral("Table %1 is not in edit or insert mode.").arg(def_->name));
    if (!def_->column(column))
        throw DatabaseError(QStringLiteral("Column not found: %1").arg(column));
    // def_->column accepts the name as given, but the edit record is addressed by the lower-cased
    // name. Under QSqlRecord's rules, a name the record lacks leaves the record unchanged.
    editRecord_.setValue(column.toLower(), value);
}

// The key values are trimmed and joined with '|', so key values "A1 " and 7 give "A1|7". A table
// without key columns gives "1", so its lock is a single lock for the whole table.
QString LiveTable::keyOf(const QSqlRecord &record) const
{
    if (def_->key.isEmpty())
        return QStringLiteral("1");
    QStringList parts;
    for (const auto &k : def_->key)
        parts << record.value(k).toString().trimmed();
    return parts.join(QLatin1Char('|'));
}

LockResult LiveTable::lockCurrent()
{
    if (eof())
        throw DatabaseError(QStringLiteral("No current row in %1.").arg(def_->name));
    const QString key = keyOf(record(current_));
    // Asking again for the row already held answers Acquired without a new request to the lock
    // store.
    if (key == lockedKey_)
        return LockResult::Acquired;
    // Each table object holds at most one lock, so the previous row's lock is released before a
    // new one is requested.
    unlockCurrent();
    const LockResult result = connection_.locks().tryLock(def_->name, key);
    if (result == LockResult::Acquired)
        lockedKey_ = key;
    return result;
}

void LiveTable::unlockCurrent()
{
    if (lockedKey_.isEmpty())
        return;
    // The key is cleared before unlock is called, so a throw from unlock does not leave the row
    // recorded as held.
    const QString key = lockedKey_;
    lockedKey_.clear();
    connection_.locks().unlock(def_->name, key);
}

// Every field starts null, so post inserts only the columns that setValue filled in.
QSqlRecord LiveTable::emptyRecord() const
{
    QSqlRecord r;
    for (const auto &c : def_->columns)
        r.append(QSqlField(c.name));
    return r;
}

void LiveTable::edit()
{
    // A pending change is posted first. If that post throws, the mode and the pending record stay
    // as they were.
    if (mode_ != Mode::Browse)
        post();
    if (eof())
        throw DatabaseError(QStringLiteral("No current row in %1.").arg(def_->name));
    editOriginal_ = record(current_);
    editRecord_ = editOriginal_;
    mode_ = Mode::Edit;
}

void LiveTable::append()
{
    if (mode_ != Mode::Browse)
        post();
    editRecord_ = emptyRecord();
    // An empty original is what distinguishes an insert from an edit.
    editOriginal_ = QSqlRecord();
    mode_ = Mode::Insert;
}

void LiveTable::cancel()
{
    mode_ = Mode::Browse;
    editRecord_ = QSqlRecord();
    editOriginal_ = QSqlRecord();
    unlockCurrent();
}

// In edit mode, only the columns whose value or nullness changed are written, keyed by the
// original key values, so a change to a key column still finds the row. An edit with no changes
// becomes cancel, which releases the lock. In insert mode, null columns are left out so that the
// table's defaults apply. Afterwards the table is in browse mode, unlocked, and positioned on the
// written row.
void LiveTable::post()
{
    if (mode_ == Mode::Browse)
        return;
    QVariantList binds;
    QString sql;
    QString autoKey;
    if (mode_ == Mode::Edit) {
        const QSqlRecord &old = editOriginal_;
        QStringList sets;
        for (const auto &c : def_->columns) {
            // Nullness is compared as well as value, so a change between null and an empty value
            // is still written.
            if (editRecord_.value(c.name) == old.value(c.name) && editRecord_.isNull(c.name) == old.isNull(c.name))
                continue;
            sets << quoted(c.name) + QStringLiteral(" = ?");
            binds << storable(c, editRecord_.value(c.name));
        }
        if (sets.isEmpty()) {
            cancel();
            return;
        }
        QStringList where;
        for (const auto &k : def_->key) {
            where << quoted(k) + QStringLiteral(" = ?");
            binds << old.value(k);
        }
        sql = QStringLiteral("update %1 set %2").arg(physicalName(*def_), sets.join(QStringLiteral(", ")));
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    } else {
        QStringList cols, marks;
        for (const auto &c : def_->columns) {
            if (c.type == ColumnType::AutoInc)
                autoKey = c.name;
            if (editRecord_.isNull(c.name))
                continue;
            cols << quoted(c.name);
            marks << QStringLiteral("?");
            binds << storable(c, editRecord_.value(c.name));
        }
        // When every column is null, the insert writes a row of defaults.
        sql = cols.isEmpty()
                  ? QStringLiteral("insert into %1 default values").arg(physicalName(*def_))
                  : QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(physicalName(*def_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!autoKey.isEmpty())
            sql += QStringLiteral(" returning ") + quoted(autoKey);
    }
    QSqlQuery q = run(connection_, sql, binds);
    // The value generated by "returning" is copied into the record, so that resetRows can find the
    // new row by its auto-increment key.
    if (!autoKey.isEmpty() && q.next())
        editRecord_.setValue(autoKey, q.value(0));
    q.finish();
    // The record is copied before it is cleared, because resetRows needs it after the mode has
    // returned to browse.
    const QSqlRecord written = editRecord_;
    mode_ = Mode::Browse;
    editRecord_ = QSqlRecord();
    editOriginal_ = QSqlRecord();
    unlockCurrent();
    resetRows(&written);
}

int LiveTable::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A database error cannot leave this const override, so it is kept in lastError_ and the view
    // sees zero rows.
    try {
        return count();
    } catch (const DatabaseError &e) {
        lastError_ = e.message();
        return 0;
    }
}

int LiveTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(def_->columns.size());
}

QVariant LiveTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        // Columns follow the definition's order, by index, matching columnCount and headerData.
        return record(index.row()).value(def_->columns.at(index.column()).name);
    } catch (const DatabaseError &e) {
        lastError_ = e.message();
        return QVariant();
    }
}

QVariant LiveTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(def_->columns.size()))
        return def_->columns.at(section).name;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace al3
