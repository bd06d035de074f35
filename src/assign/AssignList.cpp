/*
 * Holds the rows of the assign page for waiting transactions and renders one page of them as HTML.
 * Rows come from three sources: all at once from a query (buildUnassigned), from a fixed list of
 * ids (setCandidates), or in parts by key (openCandidates, then readMoreCandidates). Rows from the
 * last two start unloaded. loadRows fills an index range with its columns, purpose texts and
 * optional client suggestions before refreshHTML renders it. indexById_ maps each transaction id
 * to its position in rows_. Link handlers find rows through rowFor, and unassignedTag supplies the
 * page template's tags.
 */
#include "assign/AssignList.h"

#include "assign/AssignmentEngine.h"
#include "assign/BoundQuery.h"
#include "assign/ClientSuggestions.h"
#include "assign/PolicyTable.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "store/CodeLookups.h"
#include "store/Query.h"

#include <utility>

namespace al3 {

namespace {

// Qt shows "&nbsp" without its semicolon as text.
const QString Indent = QStringLiteral("<br>&nbsp;- ");

} // namespace

AssignList::AssignList(QString htmlPath) : htmlPath_(std::move(htmlPath)) {}

QString AssignList::openClientCell(int rowIndex, int transactionId) const
{
    // The "NEW" link uses client -1. The link for the chosen or to-be-assigned client follows the
    // separator.
    return buildLink(QStringLiteral("C"), rowIndex, transactionId, -1, QStringLiteral("NEW")) + linkSeparator();
}

void AssignList::fillOpenRow(AssignObject &row, int index, const QString &policyNumber, const QString &company,
                             const QString &line, const QString &purpose) const
{
    row.policyCell = buildLink(QStringLiteral("A"), index, row.transactionId, 0, policyNumber) + Indent +
                     htmlEscape(company) + Indent + htmlEscape(line) + Indent + htmlEscape(purpose);
    row.clientCell = openClientCell(index, row.transactionId) +
                     buildLink(QStringLiteral("C"), index, row.transactionId, 0, QStringLiteral("ASSIGN"));
    // Only loaded rows are rendered by refreshHTML.
    row.loaded = true;
}

void AssignList::buildUnassigned(Query &candidates, Query &lookup)
{
    // All state is reset. allRead_ is true because this loop consumes the whole query, and the
    // cleared candidatesFrom_ leaves nothing to page through.
    rows_.clear();
    indexById_.clear();
    pageText_.clear();
    candidatesFrom_.clear();
    allRead_ = true;
    for (; !candidates.eof(); candidates.next()) {
        // The position is taken before the row is appended, so indexById_ points at the row's
        // place in rows_.
        const int index = count();
        AssignObject row;
        row.transactionId = candidates.integer(QStringLiteral("transaction_id"));
        row.clientName = candidates.text(QStringLiteral("keyfield_search"));
        const QString purpose =
            lookupCodeDescription(lookup, QStringLiteral("CBPUR"), candidates.text(QStringLiteral("transaction_type")));
        fillOpenRow(row, index, candidates.text(QStringLiteral("policy_number")),
                    candidates.text(QStringLiteral("al3_company_name")), candidates.text(QStringLiteral("line")),
                    purpose);
        indexById_.insert(row.transactionId, index);
        rows_ << row;
    }
}

void AssignList::openCandidates(Connection &connection, int userId, bool useDirectoryRights, bool useCarrierRights,
                                int firstPart)
{
    // Clears the rows, the index and the page text, then resets the flags so the first part is
    // read from the start of the list.
    setCandidates({});
    candidatesFrom_ = unassignedTransactionsFrom(userId, useDirectoryRights, useCarrierRights);
    anyRead_ = false;
    allRead_ = false;
    readMoreCandidates(connection, firstPart);
}

bool AssignList::readMoreCandidates(Connection &connection, int maxRows)
{
    if (allRead_)
        return true;
    maxRows = qMax(1, maxRows);
    // The same expressions as the index on the waiting transactions, so that
    // each part is a range of that index, however far into the list it starts.
    static const QString Key = QStringLiteral("coalesce(t.keyfield_search, ''), coalesce(t.policy_number, ''), "
                                              "t.transaction_id");
    QString sql = QStringLiteral("select ") + Key + candidatesFrom_;
    QVariantList binds;
    // Keyset paging returns only rows whose key is above the last key read. For example, after
    // ("SMITH, JOHN", "P100", 42), the next row is ("SMITH, JOHN", "P100", 43) or any greater key.
    if (anyRead_) {
        // The first condition alone bounds the index range on every engine.
        sql +=
            QStringLiteral(" and coalesce(t.keyfield_search, '') >= ? and (") + Key + QStringLiteral(") > (?, ?, ?)");
        // lastKeyfield_ is bound twice: once for the range bound and once as the first member of
        // the row comparison.
        binds << lastKeyfield_ << lastKeyfield_ << lastPolicyNumber_ << lastId_;
    }
    sql += QStringLiteral(" order by ") + Key + QStringLiteral(" limit ") + QString::number(maxRows);
    QSqlQuery q = runBound(connection, sql, binds);
    int read = 0;
    while (q.next()) {
        ++read;
        lastKeyfield_ = q.value(0).toString();
        lastPolicyNumber_ = q.value(1).toString();
        // The last key is updated even for rows skipped as duplicates, so the next part starts
        // after them.
        lastId_ = q.value(2).toInt();
        anyRead_ = true;
        // A row whose key changed meanwhile may come a second time: it keeps its first place.
        if (indexById_.contains(lastId_))
            continue;
        AssignObject row;
        row.transactionId = lastId_;
        row.loaded = false;
        indexById_.insert(lastId_, count());
        rows_ << row;
    }
    // A part shorter than maxRows means the end was reached. A part of exactly maxRows leaves
    // allRead_ false, so one more read, possibly empty, settles it.
    allRead_ = read < maxRows;
    return allRead_;
}

void AssignList::readCandidatesTo(Connection &connection, int endIndex)
{
    // Reads parts of at least 1000 rows until endIndex rows exist or the list ends. For example,
    // 50 rows and endIndex 100 ask for 1000.
    while (!allRead_ && count() < endIndex)
        readMoreCandidates(connection, qMax(1000, endIndex - count()));
}

void AssignList::setCandidates(const QList<int> &transactionIds)
{
    rows_.clear();
    indexById_.clear();
    pageText_.clear();
    candidatesFrom_.clear();
    allRead_ = true;
    // Every row starts unloaded. allRead_ is true, so there is no paging. A repeated id maps to
    // its later position in indexById_.
    rows_.reserve(transactionIds.size());
    for (const int id : transactionIds) {
        AssignObject row;
        row.transactionId = id;
        row.loaded = false;
        indexById_.insert(id, count());
        rows_ << row;
    }
}

int AssignList::indexOf(int transactionId) const
{
    return indexById_.value(transactionId, -1);
}

void AssignList::loadRows(Connection &connection, int firstIndex, int endIndex)
{
    // Makes sure rows up to endIndex exist, then clamps the range to the rows actually present.
    readCandidatesTo(connection, endIndex);
    firstIndex = qMax(0, firstIndex);
    endIndex = qMin(count(), endIndex);
    QVariantList ids;
    for (int index = firstIndex; index < endIndex; ++index)
        if (!rows_[index].loaded)
            ids << rows_[index].transactionId;
    if (ids.isEmpty())
        return;
    // Purpose texts are read once per list. The first description wins for a repeated code, and
    // codes are matched trimmed.
    if (!purposesRead_) {
        QSqlQuery codes = runBound(connection, QStringLiteral("select al3codevalue, al3codedescription from "
                                                              "al3data\\ddt where al3referenceid='CBPUR'"));
        while (codes.next()) {
            const QString code = codes.value(0).toString().trimmed();
            if (!purposes_.contains(code))
                purposes_.insert(code, codes.value(1).toString().trimmed());
        }
        purposesRead_ = true;
    }
    QStringList marks(ids.size(), QStringLiteral("?"));
    QSqlQuery q = runBound(connection,
                           QStringLiteral("select t.transaction_id, t.policy_number, t.line, t.transaction_type, "
                                          "t.keyfield_search, n.al3_company_name from al3data\\al3transactions t "
                                          "left join naiccodes n on t.naic=n.naic_code where t.transaction_id in (") +
                               marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                           ids);
    QList<int> loaded;
    while (q.next()) {
        const int index = indexOf(q.value(0).toInt());
        // Ids not in the list, or rows already filled, are skipped. Ids the query does not return
        // stay unloaded and are not rendered.
        if (index < 0 || rows_[index].loaded)
            continue;
        AssignObject &row = rows_[index];
        row.clientName = q.value(4).toString();
        fillOpenRow(row, index, q.value(1).toString(), q.value(5).toString(), q.value(2).toString(),
                    purposes_.value(q.value(3).toString().trimmed()));
        loaded << row.transactionId;
    }
    // Suggestions are fetched in one call for the rows filled just now, and stored by their row
    // position.
    if (suggestClients_ && !loaded.isEmpty()) {
        const QHash<int, QList<ClientSuggestion>> found = ClientSuggestions(connection).forTransactions(loaded);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            rows_[indexOf(it.key())].suggestions = it.value();
    }
}

QString AssignList::suggestionLines(const AssignObject &row, int rowIndex) const
{
    // No suggestions are shown once the row is assigned or a client has been chosen for it.
    if (row.assigned || row.clientId != -1 || row.suggestions.isEmpty())
        return {};
    QString lines = QStringLiteral("<br><font color=\"#555555\">Suggested:</font>");
    for (const ClientSuggestion &s : row.suggestions) {
        QString link = buildLink(QStringLiteral("S"), rowIndex, row.transactionId, s.clientId, s.name);
        if (s.confident)
            link = QStringLiteral("<b>") + link + QStringLiteral("</b>");
        lines += QStringLiteral("<br>&nbsp;") + link + QStringLiteral(" <font color=\"#777777\">(") +
                 htmlEscape(s.reason) + QStringLiteral(")</font>");
    }
    return lines;
}

AssignObject *AssignList::rowFor(int rowIndex, int transactionId)
{
    // Returns null for an index out of range, a row whose transaction differs from the link's (for
    // example, after the list was rebuilt), or a row that is assigned or not yet loaded.
    if (rowIndex < 0 || rowIndex >= count())
        return nullptr;
    AssignObject &row = rows_[rowIndex];
    if (row.transactionId != transactionId || row.assigned || !row.loaded)
        return nullptr;
    return &row;
}

bool AssignList::updateUnassignedClientLink(int rowIndex, int transactionId, const QString &clientKeyfield,
                                            int clientId)
{
    AssignObject *row = rowFor(rowIndex, transactionId);
    if (!row)
        return false;
    row->clientId = clientId;
    row->clientCell = openClientCell(rowIndex, transactionId) +
                      buildLink(QStringLiteral("C"), rowIndex, transactionId, clientId, clientKeyfield);
    return true;
}

bool AssignList::buildUnassignedPolicyLinks(Query &query, int rowIndex, int transactionId, int clientId)
{
    AssignObject *row = rowFor(rowIndex, transactionId);
    if (!row)
        return false;
    // Client 0 clears the row's policy table and new-policy link, and still returns true.
    if (clientId == 0) {
        row->policyTable.clear();
        row->newPolicyCell.clear();
        return true;
    }
    openQuery(query, QStringLiteral("select id, policyno, company, \"type\", active from cpolicy where groupid=%1 "
                                    "and al3id is null order by company, \"type\", policyno")
                         .arg(clientId));
    row->policyTable = QStringList{buildPolicyTable(query, rowIndex, transactionId, clientId, htmlPath_)};
    // Closed once the table is built, so the caller's query can be reused.
    query.close();
    row->newPolicyCell =
        buildLink(QStringLiteral("NP"), rowIndex, transactionId, clientId, QStringLiteral("NEW")) + linkSeparator();
    return true;
}

// Unlike rowFor, this checks only the index. The client and policy cells are replaced by the
// escaped text.
bool AssignList::markAssigned(int rowIndex, const QString &text)
{
    if (rowIndex < 0 || rowIndex >= count())
        return false;
    AssignObject &row = rows_[rowIndex];
    row.assigned = true;
    row.clientCell = htmlEscape(text);
    row.newPolicyCell.clear();
    row.policyTable = QStringList{htmlEscape(text)};
    return true;
}

void AssignList::setRowsPerPage(int rowsPerPage)
{
    // Returns to the first row so the current position never falls past the new page size.
    rowsPerPage_ = qMax(1, rowsPerPage);
    firstRow_ = 1;
}

const QString &AssignList::refreshHTML(int firstRow, int rowsPerPage)
{
    firstRow_ = qMax(1, firstRow);
    rowsPerPage_ = qMax(1, rowsPerPage);
    pageText_.clear();
    // firstRow is 1-based. For example, firstRow 51 and 50 rows per page render indices 50 to 99,
    // or 50 to 79 when there are only 80 rows.
    const int last = qMin(count(), firstRow_ - 1 + rowsPerPage_);
    for (int index = firstRow_ - 1; index < last; ++index) {
        const AssignObject &row = rows_.at(index);
        // Unloaded rows are skipped, so a page whose range loadRows has not filled shows fewer
        // rows.
        if (!row.loaded)
            continue;
        QString policies;
        for (const QString &line : row.policyTable)
            policies += line + QStringLiteral("\r\n");
        pageText_ += buildTableRow(index, {row.policyCell, htmlEscape(row.clientName),
                                           row.clientCell + suggestionLines(row, index), row.newPolicyCell, policies});
    }
    return pageText_;
}

std::optional<QString> AssignList::unassignedTag(const QString &tag) const
{
    if (tag == QLatin1String("unassigned"))
        return pageText_;
    if (tag == QLatin1String("pagelink")) {
        // While the list is still being read, its pages so far and a sign of more.
        QString links = buildPageLinks(count(), rowsPerPage_, firstRow_);
        // While parts remain unread, the page links cover only the rows read so far.
        if (!allRead_)
            links += QStringLiteral("&nbsp;&nbsp;&hellip; more");
        return links;
    }
    // Any other tag returns nullopt and is left to the template producer.
    return std::nullopt;
}

QString AssignList::produceUnassignedPage(const QString &templateFile) const
{
    TemplateProducer producer(
        [this](const QString &tag, const TemplateProducer::TagParams &) { return unassignedTag(tag); });
    producer.setTemplateFile(templateFile);
    return producer.produce();
}

} // namespace al3
