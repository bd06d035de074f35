#include "store/LiveTable.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace al3 {

namespace {

QString physicalName(const TableDef &t)
{
    return t.own ? QStringLiteral("al3data.") + t.name : t.name;
}

QString quoted(const QString &column)
{
    return QLatin1Char('"') + column + QLatin1Char('"');
}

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

} // namespace

LiveTable::LiveTable(Connection &connection, const QString &table) : connection_(connection), def_(findTable(table))
{
    if (!def_)
        throw DatabaseError(QStringLiteral("Unknown table: %1").arg(table));
}

LiveTable::~LiveTable()
{
    try {
        unlockCurrent();
    } catch (const DatabaseError &) {
    }
}

void LiveTable::setFilter(const QString &condition)
{
    filter_ = condition;
}
void LiveTable::setOrder(const QString &columns)
{
    order_ = columns;
}

QString LiveTable::selectStatement() const
{
    QString sql = QStringLiteral("select * from ") + physicalName(*def_);
    if (!filter_.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + filter_;
    if (!order_.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + order_;
    else if (!def_->key.isEmpty())
        sql += QStringLiteral(" order by ") + def_->key.join(QStringLiteral(", "));
    return sql;
}

void LiveTable::open()
{
    rows_.clear();
    QSqlQuery q(connection_.database());
    q.setForwardOnly(true);
    const QString sql = selectStatement();
    if (!q.exec(connection_.translate(sql)))
        throw DatabaseError(q.lastError().text(), sql);
    while (q.next())
        rows_.append(q.record());
    open_ = true;
    current_ = rows_.isEmpty() ? -1 : 0;
    mode_ = Mode::Browse;
}

void LiveTable::close()
{
    unlockCurrent();
    rows_.clear();
    open_ = false;
    current_ = -1;
    mode_ = Mode::Browse;
}

void LiveTable::refresh()
{
    const QString key = eof() ? QString() : keyOf(rows_.at(current_));
    const int oldIndex = current_;
    open();
    if (key.isEmpty())
        return;
    for (int i = 0; i < rowCount(); ++i) {
        if (keyOf(rows_.at(i)) == key) {
            current_ = i;
            return;
        }
    }
    current_ = rows_.isEmpty() ? -1 : qBound(0, oldIndex, rowCount() - 1);
}

void LiveTable::first()
{
    current_ = rows_.isEmpty() ? -1 : 0;
}
void LiveTable::next()
{
    if (current_ < rowCount())
        ++current_;
}
void LiveTable::prior()
{
    if (current_ > 0)
        --current_;
}
void LiveTable::last()
{
    current_ = rowCount() - 1;
}
void LiveTable::moveTo(int index)
{
    current_ = qBound(-1, index, rowCount());
}

bool LiveTable::locate(const QString &column, const QVariant &value, bool caseInsensitive, bool partial)
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = value.toString();
    for (int i = 0; i < rowCount(); ++i) {
        const QString have = rows_.at(i).value(column).toString();
        if (partial ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0) {
            current_ = i;
            return true;
        }
    }
    return false;
}

QVariant LiveTable::value(const QString &column) const
{
    if (mode_ != Mode::Browse)
        return editRecord_.value(column);
    return eof() ? QVariant() : rows_.at(current_).value(column);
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
    editRecord_.setValue(column.toLower(), value);
}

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
    const QString key = keyOf(rows_.at(current_));
    if (key == lockedKey_)
        return LockResult::Acquired;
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
    const QString key = lockedKey_;
    lockedKey_.clear();
    connection_.locks().unlock(def_->name, key);
}

QSqlRecord LiveTable::emptyRecord() const
{
    QSqlRecord r;
    for (const auto &c : def_->columns)
        r.append(QSqlField(c.name));
    return r;
}

void LiveTable::edit()
{
    if (mode_ != Mode::Browse)
        post();
    if (eof())
        throw DatabaseError(QStringLiteral("No current row in %1.").arg(def_->name));
    editRecord_ = rows_.at(current_);
    mode_ = Mode::Edit;
}

void LiveTable::append()
{
    if (mode_ != Mode::Browse)
        post();
    editRecord_ = emptyRecord();
    mode_ = Mode::Insert;
}

void LiveTable::cancel()
{
    mode_ = Mode::Browse;
    editRecord_ = QSqlRecord();
    unlockCurrent();
}

void LiveTable::post()
{
    if (mode_ == Mode::Browse)
        return;
    QSqlQuery q(connection_.database());
    QVariantList binds;
    QString sql;
    QString autoKey;
    if (mode_ == Mode::Edit) {
        const QSqlRecord &old = rows_.at(current_);
        QStringList sets;
        for (const auto &c : def_->columns) {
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
            if (c.type == ColumnType::AutoInc) {
                autoKey = c.name;
                if (editRecord_.isNull(c.name))
                    continue;
            }
            if (editRecord_.isNull(c.name))
                continue;
            cols << quoted(c.name);
            marks << QStringLiteral("?");
            binds << storable(c, editRecord_.value(c.name));
        }
        sql = cols.isEmpty()
                  ? QStringLiteral("insert into %1 default values").arg(physicalName(*def_))
                  : QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(physicalName(*def_), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!autoKey.isEmpty())
            sql += QStringLiteral(" returning ") + quoted(autoKey);
    }
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text(), sql);
    for (const auto &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        throw DatabaseError(q.lastError().text(), sql);
    if (!autoKey.isEmpty() && q.next())
        editRecord_.setValue(autoKey, q.value(0));
    const QString newKey = keyOf(editRecord_);
    mode_ = Mode::Browse;
    unlockCurrent();
    open();
    for (int i = 0; i < rowCount(); ++i) {
        if (keyOf(rows_.at(i)) == newKey) {
            current_ = i;
            break;
        }
    }
}

} // namespace al3
