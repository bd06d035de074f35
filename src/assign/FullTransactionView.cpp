/*
 * Renders one imported transaction as an HTML page with a navigation tree, and pages through the
 * transactions of its policy. The constructor loads the whole element dictionary once; it holds
 * each group code's fields with their offsets, lengths, class and data type. showTransaction reads
 * the groups in file order and cuts each field from the group's line by that dictionary. It
 * formats the field, swaps in the carrier's code where the transaction's naic has one, and writes
 * caption/value rows, or one table row per group for the repeating codes isTableGroup names.
 * TreeBuilder records a node, with its parent's index, for every heading written, and anchorName
 * ties each node to its place on the page. history reads one page of the policy's transactions
 * plus one extra row, which gives the last premium change and shows whether more follow.
 */
#include "assign/FullTransactionView.h"

#include "assign/BoundQuery.h"
#include "base/ProgressSink.h"
#include "format/AL3Record.h"
#include "format/ValueFormat.h"
#include "html/HtmlBuilder.h"
#include "store/CodeLookups.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace al3 {

namespace {

QString withoutGroup(const QString &description)
{
    // Every "group", in any case, is removed: "Insured Address Group" becomes "Insured Address ",
    // with the space left in place.
    static const QRegularExpression group(QStringLiteral("group"), QRegularExpression::CaseInsensitiveOption);
    QString text = description;
    return text.remove(group);
}

QString tableStart(int level)
{
    // Level 1 gets no padding and each deeper level adds 20 pixels, so level 3 gives 40px.
    return QStringLiteral("<table style=\"padding-left: %1px;\" class=\"caption\" bgcolor=\"white\" width=\"100%\" "
                          "cellspacing=\"2\" cellpadding=\"2\" border=\"0\">\r")
        .arg(level * 20 - 20);
}

QString anchor(int groupId)
{
    return QStringLiteral("<a name=\"") + FullTransactionView::anchorName(groupId) + QStringLiteral("\"></a>");
}

// The nodes of the tree, each under the last node of the level above it.
class TreeBuilder {
public:
    explicit TreeBuilder(QList<GroupNode> &nodes) : nodes_(nodes) {}
    void add(int level, int groupId, const QString &caption)
    {
        // Levels outside 1 to 5 are ignored, so parents_ is only ever indexed from 1 to 5.
        if (level < 1 || level > 5)
            return;
        int parent = -1;
        // The parent is the latest node at the nearest shallower level still open. A level-3 node
        // that directly follows a level-1 node hangs under it, and a level-1 node gets -1.
        for (int above = level - 1; above >= 1 && parent < 0; --above)
            parent = parents_[above];
        nodes_.push_back({level, groupId, withoutGroup(caption), parent});
        // The value kept is the node's index in nodes_, the same form other nodes store as their
        // parent.
        parents_[level] = int(nodes_.size()) - 1;
        // A deeper group that follows belongs under this node, never under an
        // earlier node of a deeper level.
        for (int deeper = level + 1; deeper < int(parents_.size()); ++deeper)
            parents_[deeper] = -1;
    }

private:
    QList<GroupNode> &nodes_;
    std::array<int, 6> parents_{-1, -1, -1, -1, -1, -1};
};

// The records of a repeating group, one column per caption in the order met.
struct GroupTable {
    QStringList columns;
    QList<QHash<QString, QString>> rows;
    void clear()
    {
        columns.clear();
        rows.clear();
    }
    void addValue(const QString &caption, const QString &value)
    {
        if (!columns.contains(caption))
            columns << caption;
        // rows.back() needs a row already pushed; showTransaction pushes one per group before
        // adding its values. A caption met twice in one row keeps the later value.
        rows.back().insert(caption, value);
    }
};

} // namespace

FullTransactionView::FullTransactionView(Connection &connection) : connection_(connection)
{
    // The dictionary is read once here; a view made before a change to it keeps the old one.
    loadDictionary();
}

bool FullTransactionView::isTableGroup(const QString &code)
{
    return code == u"6CVA" || code == u"5FOR" || code == u"5LHG" || code == u"6CVH" || code == u"5RMK";
}

void FullTransactionView::loadDictionary()
{
    QSqlQuery q = runBound(connection_, QStringLiteral("select al3group, element, referenceid, start, al3length, "
                                                       "class, datatype, description from al3data\\elements "
                                                       "order by al3group, element"));
    // Elements are grouped by trimmed group code, and each list keeps the element order of the
    // select.
    while (q.next()) {
        Element e;
        e.element = q.value(1).toInt();
        e.referenceId = q.value(2).toString().trimmed();
        e.start = q.value(3).toInt();
        e.length = q.value(4).toInt();
        e.cls = q.value(5).toString().trimmed();
        e.dataType = q.value(6).toString().trimmed();
        e.description = q.value(7).toString();
        elements_[q.value(0).toString().trimmed()].push_back(e);
    }
}

RenderedTransaction FullTransactionView::showTransaction(int transactionId, ProgressSink &progress)
{
    RenderedTransaction result;
    QString &page = result.html;
    TreeBuilder tree(result.nodes);

    QSqlQuery transaction =
        runBound(connection_, QStringLiteral("select naic from al3data\\al3transactions where transaction_id=?"),
                 {transactionId});
    // An unknown transaction gives an empty page and no nodes.
    if (!transaction.next())
        return result;
    const QString naic = transaction.value(0).toString();
    // Each result is finished before the next statement runs on the same connection.
    transaction.finish();

    QHash<QString, QString> carrierCodes;
    QSqlQuery codes =
        runBound(connection_,
                 QStringLiteral("select al3_code, carrier_code from al3data\\al3codedefs where naic_code=?"), {naic});
    // Keys are stored as read and carrier codes trimmed. A key is matched against the formatted
    // field value.
    while (codes.next())
        carrierCodes.insert(codes.value(0).toString(), codes.value(1).toString().trimmed());
    codes.finish();

    struct GroupRow {
        QString code;
        int groupId = 0;
        QString line;
        int level = 0;
    };
    QList<GroupRow> groups;
    QSqlQuery rows = runBound(connection_,
                              QStringLiteral("select \"group\", group_id, al3_line, \"level\" from al3data\\al3groups "
                                             "where transaction_id=? order by group_id"),
                              {transactionId});
    while (rows.next())
        groups.push_back({rows.value(0).toString().trimmed(), rows.value(1).toInt(), rows.value(2).toString(),
                          rows.value(3).toInt()});
    rows.finish();
    // The range runs from 0 to one less than the number of groups, with one step per group, so a
    // transaction without groups gives 0 to -1.
    setProgressRange(0, int(groups.size()) - 1, progress);

    bool tableMode = false;
    QString tableGroup, tableCaption;
    int tableLevel = 0, tableGroupId = 0;
    GroupTable table;

    // Writes a repeating group's collected rows as one table. It closes the previous table, adds
    // the tree node and anchor, a caption line and an underlined header per column. Each group
    // then gets one row, with an empty cell for any column that group lacked.
    auto flushTable = [&](int level, int groupId) {
        if (!page.isEmpty())
            page += QStringLiteral("<br></table>");
        const int n = int(table.columns.size());
        // The columns share the width: shares over 100% in all squeeze the
        // last columns to a letter's width in the viewer.
        const int width = n < 2 ? 100 : int(std::nearbyint(100.0 / n));
        tree.add(level, groupId, tableCaption);
        page += anchor(groupId) + tableStart(level) + QStringLiteral("<tr><td class=\"caption\" colspan=\"5\"><b>") +
                htmlEscape(tableCaption) + QStringLiteral("</b></td></tr><tr>");
        for (const QString &column : table.columns)
            page += QStringLiteral("<td class=\"caption\" width=\"%1%\"><u>").arg(width) +
                    htmlEscape(cleanCaption(column)) + QStringLiteral("</u></td>\r");
        page += QStringLiteral("</tr>");
        for (const auto &row : table.rows) {
            page += QStringLiteral("<tr>");
            for (const QString &column : table.columns)
                page += QStringLiteral("<td class=\"data\" width=\"%1%\">").arg(width) + htmlEscape(row.value(column)) +
                        QStringLiteral("</td>\r");
            page += QStringLiteral("</tr>");
        }
        page += QStringLiteral("<br></table>");
    };
    auto startTable = [&](const QString &code) {
        tableMode = true;
        table.clear();
        tableGroup = code;
    };

    for (const GroupRow &group : groups) {
        const bool repeating = isTableGroup(group.code);
        // Reaching a repeating group starts collecting. A different repeating code, or any other
        // group, first writes out the current table and then handles this group.
        if (!tableMode && repeating) {
            startTable(group.code);
        } else if (tableMode && (!repeating || group.code != tableGroup)) {
            tableMode = false;
            flushTable(tableLevel, tableGroupId);
            if (repeating)
                startTable(group.code);
        }
        // Each group of a repeating kind becomes one table row, even when all its fields are
        // empty.
        if (tableMode)
            table.rows.push_back({});

        // This is the caption indent for the fields of non-repeating groups: 20 pixels for each
        // level below the first.
        const int indent = group.level * 20 - 20;
        for (const Element &e : elements_.value(group.code)) {
            const QString caption = withoutGroup(e.description);
            QString value = AL3Record::readField(group.line, e.start, e.length);
            // Only non-empty values of real fields (element not 0) are written; an element 0 can
            // only serve as the group's heading below.
            if (!value.isEmpty() && e.element != 0) {
                // The data type formats the raw text first, and the class formats that result.
                value = formatByClass(e.cls, formatByDataType(e.dataType, value));
                // Only values of class CD, IC or Y/N are looked up among the carrier's codes; a
                // value missing from the table stays as formatted.
                if (e.cls == u"CD" || e.cls == u"IC" || e.cls == u"Y/N")
                    if (const auto it = carrierCodes.constFind(value); it != carrierCodes.cend())
                        value = *it;
                if (tableMode) {
                    table.addValue(caption, value);
                } else {
                    page += QStringLiteral("<tr><td class=\"caption\" width=\"66%\" style=\"padding-left: %1px;\">")
                                .arg(indent) +
                            htmlEscape(cleanCaption(caption)) + QStringLiteral("</td><td class=\"data\">") +
                            htmlEscape(value) + QStringLiteral("</td></tr>");
                }
                continue;
            }
            // From here on only the heading element is handled (element 0 with reference GROUP),
            // and its description is the group's caption.
            if (e.element != 0 || e.referenceId != u"GROUP")
                continue;
            // In table mode the heading is not written now: its caption, level and id are kept for
            // flushTable.
            if (!tableMode) {
                if (!page.isEmpty())
                    page += QStringLiteral("<br></table>");
                tree.add(group.level, group.groupId, caption);
                page += anchor(group.groupId) + tableStart(group.level) +
                        QStringLiteral("<tr><td width=\"66%\" colspan=\"2\"><b>") + htmlEscape(caption) +
                        QStringLiteral("</b></td></tr>");
            }
            // These are overwritten for each group of a run, so a table's caption, level and
            // anchor come from the last group of the run.
            tableCaption = caption;
            tableLevel = group.level;
            tableGroupId = group.groupId;
        }
        stepProgress(1, progress);
    }
    // A table still open after the last group is written out here, since no later group closes it.
    if (tableMode)
        flushTable(tableLevel, tableGroupId);
    return result;
}

TransactionHistory FullTransactionView::history(int transactionId, int first, int count)
{
    TransactionHistory result;
    QSqlQuery own = runBound(connection_,
                             QStringLiteral("select policy_number from al3data\\al3transactions where "
                                            "transaction_id=?"),
                             {transactionId});
    // An unknown transaction gives an empty history, with more false.
    if (!own.next())
        return result;
    result.policyNumber = own.value(0).toString();
    own.finish();

    const QString columns = QStringLiteral(
        "select t.transaction_id, t.transaction_type, t.transaction_effective_date, t.transaction_date, "
        "t.import_date, t.premium, t.\"current\", t.assigned, n.al3_company_name, n.kav_company_name from "
        "al3data\\al3transactions t left join naiccodes n on t.naic=n.naic_code where ");
    // One row past the page: its premium gives the last entry's change, and
    // its presence says that older ones follow.
    first = std::max(0, first);
    // A first below 0 counts as 0, and a count below 1 counts as 1.
    count = std::max(1, count);
    // A blank policy number links no transactions, so only the transaction itself is read, without
    // order or limit.
    QSqlQuery rows =
        result.policyNumber.trimmed().isEmpty()
            ? runBound(connection_, columns + QStringLiteral("t.transaction_id=?"), {transactionId})
            : runBound(connection_,
                       columns + QStringLiteral("t.policy_number=? order by (t.transaction_effective_date is "
                                                "null), t.transaction_effective_date desc, t.transaction_id desc "
                                                "limit %1 offset %2")
                                     .arg(count + 1)
                                     .arg(first),
                       {result.policyNumber});
    QList<HistoryEntry> entries;
    while (rows.next()) {
        HistoryEntry entry;
        entry.transactionId = rows.value(0).toInt();
        entry.transactionType = rows.value(1).toString();
        entry.effectiveDate = dateFromVariant(rows.value(2));
        entry.transactionDate = dateFromVariant(rows.value(3));
        entry.importDate = dateFromVariant(rows.value(4));
        // A null premium leaves premium empty, so no change is computed for that entry or for the
        // newer one next to it.
        if (!rows.isNull(5))
            entry.premium = rows.value(5).toDouble();
        entry.current = rows.value(6).toBool();
        entry.assigned = rows.value(7).toBool();
        const QString kavName = rows.value(9).toString().trimmed();
        // kav_company_name is used when it is not blank; otherwise al3_company_name is used, which
        // is empty when the join found no naic row.
        entry.carrier = kavName.isEmpty() ? rows.value(8).toString().trimmed() : kavName;
        entries << entry;
    }
    rows.finish();

    // Entries run newest first, so each change is this premium minus the next older one: 1200
    // followed by 1100 gives 100. The extra row serves only as that older premium.
    for (int i = 0; i + 1 < entries.size(); ++i)
        if (entries[i].premium && entries[i + 1].premium)
            entries[i].premiumChange = *entries[i].premium - *entries[i + 1].premium;
    // More than count rows means the extra row exists, so older entries follow; the extra row is
    // then dropped from the page.
    result.more = entries.size() > count;
    if (result.more)
        entries.removeLast();

    Query lookups(connection_);
    QHash<QString, QString> descriptions;
    for (HistoryEntry &entry : entries) {
        // Descriptions are cached per type, so each distinct type is looked up in CBPUR only once.
        auto it = descriptions.constFind(entry.transactionType);
        if (it == descriptions.cend())
            it = descriptions.insert(entry.transactionType,
                                     lookupCodeDescription(lookups, QStringLiteral("CBPUR"), entry.transactionType));
        entry.typeDescription = *it;
    }
    lookups.close();
    result.entries = entries;
    return result;
}

} // namespace al3
