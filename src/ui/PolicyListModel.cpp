/*
 * Shows one client's policies from the cpolicy table as a five-column grid. A QSqlQueryModel holds
 * the query result, and this identity proxy over it replaces the source's columns with its own
 * five, reading each cell from the row's record by field name rather than by source column. reload
 * must run before the model shows anything, because it sets both the query and the day that
 * decides whether a term has ended. Column 0 carries only a picture chosen by pictureIndex; the
 * other columns carry trimmed text, with the end date formatted and inactive rows greyed.
 */
#include "ui/PolicyListModel.h"

#include "store/Connection.h"
#include "store/Query.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace al3 {

namespace {

// The five pictures: hand-entered current, downloaded current, hand-entered
// ended, downloaded ended, pending changes.
QPixmap picture(int index)
{
    // Built on the first call and kept for the rest of the run; the list order is the index that
    // pictureIndex returns.
    static QList<QPixmap> pictures;
    if (pictures.isEmpty()) {
        const QList<QColor> fills = {QColor(60, 160, 60), QColor(40, 90, 200), QColor(170, 170, 170),
                                     QColor(120, 140, 190), QColor(235, 140, 20)};
        for (int i = 0; i < fills.size(); ++i) {
            QPixmap p(20, 20);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(fills.at(i).darker(140), 1));
            painter.setBrush(fills.at(i));
            // Index 4 is a triangle, odd indexes 1 and 3 are squares, and even indexes 0 and 2 are
            // circles, so shape as well as colour tells the kinds apart.
            if (i == 4)
                painter.drawPolygon(QPolygon({QPoint(10, 2), QPoint(18, 17), QPoint(2, 17)}));
            else if (i % 2 == 1)
                painter.drawRect(4, 4, 12, 12);
            else
                painter.drawEllipse(4, 4, 12, 12);
            pictures << p;
        }
    }
    return pictures.at(index);
}

// Field names by display column; column 0 has no field because it shows only a picture, and data
// returns before it reads this entry for that column.
const char *const Columns[] = {nullptr, "type", "policyno", "company", "periodend"};

} // namespace

PolicyListModel::PolicyListModel(Connection &connection, QObject *parent)
    : QIdentityProxyModel(parent), connection_(connection), source_(new QSqlQueryModel(this))
{
    setSourceModel(source_);
}

QSqlRecord PolicyListModel::record(int row) const
{
    return source_->record(row);
}

void PolicyListModel::reload(int clientId)
{
    // Taken from the server once per reload, so every row of one load is judged against the same
    // day.
    today_ = connection_.serverNow().date();
    QSqlQuery query(connection_.database());
    query.prepare(connection_.translate(QStringLiteral(
        "select id, \"type\", policyno, company, periodend, al3id, active, haspending from cpolicy where groupid=? "
        "order by id")));
    query.addBindValue(clientId);
    query.exec();
    // Handed over already bound and executed; the source model reads its result from the query,
    // and those rows become the rows this proxy shows.
    source_->setQuery(std::move(query));
}

int PolicyListModel::policyId(int row) const
{
    // Returns -1 for any row outside the model, such as the -1 of an empty selection.
    return row < 0 || row >= rowCount() ? -1 : record(row).value(QStringLiteral("id")).toInt();
}

int PolicyListModel::pictureIndex(bool active, const QString &al3id, bool hasPending, const QDate &periodEnd,
                                  const QDate &today)
{
    if (!active)
        return -1;
    // A period that ends today has ended: the end date is midnight.
    const bool ended = !periodEnd.isValid() ? false : periodEnd <= today;
    // A blank al3id, after trimming, never shows the pending picture. For example, an active
    // policy with al3id "  " whose period ended earlier gives 2.
    if (al3id.trimmed().isEmpty())
        return ended ? 2 : 0;
    // Pending changes outrank the ended state: a policy with an al3id and pending changes shows 4
    // whether or not its term has ended.
    if (hasPending)
        return 4;
    return ended ? 3 : 1;
}

int PolicyListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant PolicyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QSqlRecord r = record(index.row());
    const bool active = r.value(QStringLiteral("active")).toBool();
    if (index.column() == 0) {
        if (role != Qt::DecorationRole)
            return {};
        const int p = pictureIndex(active, r.value(QStringLiteral("al3id")).toString(),
                                   r.value(QStringLiteral("haspending")).toBool(),
                                   dateFromVariant(r.value(QStringLiteral("periodend"))), today_);
        return p < 0 ? QVariant() : QVariant(picture(p));
    }
    if (role == Qt::ForegroundRole && !active)
        return QColor(128, 128, 128);
    if (role == Qt::TextAlignmentRole)
        return index.column() == 4 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Only columns 1 to 4 reach here, since column 0 returned above.
    const QVariant v = r.value(QLatin1String(Columns[index.column()]));
    if (index.column() == 4) {
        const QDate d = dateFromVariant(v);
        const QString text = d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        // An inactive policy's MM/dd/yyyy text gains a leading "$". An empty or invalid date stays
        // empty and gets no mark.
        return !active && !text.isEmpty() ? QStringLiteral("$") + text : text;
    }
    return v.toString().trimmed();
}

QVariant PolicyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == 3 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList titles = {QStringLiteral(" "), QStringLiteral("Type"), QStringLiteral("Policy #"),
                                       QStringLiteral(" Company"), QStringLiteral("End")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}

} // namespace al3
