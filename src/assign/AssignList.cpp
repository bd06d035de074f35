#include "assign/AssignList.h"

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
    return buildLink(QStringLiteral("C"), rowIndex, transactionId, -1, QStringLiteral("NEW")) + linkSeparator();
}

void AssignList::buildUnassigned(Query &candidates, Query &lookup)
{
    rows_.clear();
    pageText_.clear();
    for (; !candidates.eof(); candidates.next()) {
        const int index = count();
        AssignObject row;
        row.transactionId = candidates.integer(QStringLiteral("transaction_id"));
        row.clientName = candidates.text(QStringLiteral("keyfield_search"));
        const QString purpose =
            lookupCodeDescription(lookup, QStringLiteral("CBPUR"), candidates.text(QStringLiteral("transaction_type")));
        row.policyCell = buildLink(QStringLiteral("A"), index, row.transactionId, 0,
                                   candidates.text(QStringLiteral("policy_number"))) +
                         Indent + htmlEscape(candidates.text(QStringLiteral("al3_company_name"))) + Indent +
                         htmlEscape(candidates.text(QStringLiteral("line"))) + Indent + htmlEscape(purpose);
        row.clientCell = openClientCell(index, row.transactionId) +
                         buildLink(QStringLiteral("C"), index, row.transactionId, 0, QStringLiteral("ASSIGN"));
        rows_ << row;
    }
}

AssignObject *AssignList::rowFor(int rowIndex, int transactionId)
{
    if (rowIndex < 0 || rowIndex >= count())
        return nullptr;
    AssignObject &row = rows_[rowIndex];
    if (row.transactionId != transactionId || row.assigned)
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
    if (clientId == 0) {
        row->policyTable.clear();
        row->newPolicyCell.clear();
        return true;
    }
    openQuery(query, QStringLiteral("select id, policyno, company, \"type\", active from cpolicy where groupid=%1 "
                                    "and al3id is null order by company, \"type\", policyno")
                         .arg(clientId));
    row->policyTable = QStringList{buildPolicyTable(query, rowIndex, transactionId, clientId, htmlPath_)};
    query.close();
    row->newPolicyCell =
        buildLink(QStringLiteral("NP"), rowIndex, transactionId, clientId, QStringLiteral("NEW")) + linkSeparator();
    return true;
}

bool AssignList::markAssigned(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= count())
        return false;
    AssignObject &row = rows_[rowIndex];
    row.assigned = true;
    row.clientCell = QStringLiteral("Assigned");
    row.newPolicyCell.clear();
    row.policyTable = QStringList{QStringLiteral("Assigned")};
    return true;
}

void AssignList::setRowsPerPage(int rowsPerPage)
{
    rowsPerPage_ = qMax(1, rowsPerPage);
    firstRow_ = 1;
}

const QString &AssignList::refreshHTML(int firstRow, int rowsPerPage)
{
    firstRow_ = qMax(1, firstRow);
    rowsPerPage_ = qMax(1, rowsPerPage);
    pageText_.clear();
    const int last = qMin(count(), firstRow_ - 1 + rowsPerPage_);
    for (int index = firstRow_ - 1; index < last; ++index) {
        const AssignObject &row = rows_.at(index);
        QString policies;
        for (const QString &line : row.policyTable)
            policies += line + QStringLiteral("\r\n");
        pageText_ += buildTableRow(
            index, {row.policyCell, htmlEscape(row.clientName), row.clientCell, row.newPolicyCell, policies});
    }
    return pageText_;
}

std::optional<QString> AssignList::unassignedTag(const QString &tag) const
{
    if (tag == QLatin1String("unassigned"))
        return pageText_;
    if (tag == QLatin1String("pagelink"))
        return buildPageLinks(count(), rowsPerPage_);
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
