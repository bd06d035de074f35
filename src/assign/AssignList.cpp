#include "assign/AssignList.h"

#include "al3view/CodeLookups.h"
#include "assign/HtmlBuilder.h"
#include "assign/PolicyTable.h"
#include "assign/TemplateProducer.h"
#include "store/Query.h"

#include <utility>

namespace al3 {

namespace {

// Qt shows "&nbsp" without its semicolon as text.
const QString Indent = QStringLiteral("<br>&nbsp;- ");

} // namespace

TAssignList::TAssignList(QString htmlPath) : htmlPath_(std::move(htmlPath)) {}

QString TAssignList::openClientCell(int rowIndex, int transactionId) const
{
    return BuildLink(QStringLiteral("C"), rowIndex, transactionId, -1, QStringLiteral("NEW")) + LinkSeparator();
}

void TAssignList::BuildUnassigned(Query &candidates, Query &lookup)
{
    rows_.clear();
    pageText_.clear();
    for (; !candidates.eof(); candidates.next()) {
        const int index = count();
        TAssignObject row;
        row.TransactionId = candidates.integer(QStringLiteral("transaction_id"));
        row.ClientName = candidates.text(QStringLiteral("keyfield_search"));
        const QString purpose =
            LookupCodeDescription(lookup, QStringLiteral("CBPUR"), candidates.text(QStringLiteral("transaction_type")));
        row.PolicyCell = BuildLink(QStringLiteral("A"), index, row.TransactionId, 0,
                                   candidates.text(QStringLiteral("policy_number")))
                         + Indent + HtmlEscape(candidates.text(QStringLiteral("al3_company_name")))
                         + Indent + HtmlEscape(candidates.text(QStringLiteral("line")))
                         + Indent + HtmlEscape(purpose);
        row.ClientCell = openClientCell(index, row.TransactionId)
                         + BuildLink(QStringLiteral("C"), index, row.TransactionId, 0, QStringLiteral("ASSIGN"));
        rows_ << row;
    }
}

TAssignObject *TAssignList::rowFor(int rowIndex, int transactionId)
{
    if (rowIndex < 0 || rowIndex >= count())
        return nullptr;
    TAssignObject &row = rows_[rowIndex];
    if (row.TransactionId != transactionId || row.Assigned)
        return nullptr;
    return &row;
}

bool TAssignList::UpdateUnassignedClientLink(int rowIndex, int transactionId, const QString &clientKeyfield,
                                             int clientId)
{
    TAssignObject *row = rowFor(rowIndex, transactionId);
    if (!row)
        return false;
    row->ClientId = clientId;
    row->ClientCell = openClientCell(rowIndex, transactionId)
                      + BuildLink(QStringLiteral("C"), rowIndex, transactionId, clientId, clientKeyfield);
    return true;
}

bool TAssignList::BuildUnassignedPolicyLinks(Query &query, int rowIndex, int transactionId, int clientId)
{
    TAssignObject *row = rowFor(rowIndex, transactionId);
    if (!row)
        return false;
    if (clientId == 0) {
        row->PolicyTable.clear();
        row->NewPolicyCell.clear();
        return true;
    }
    OpenQuery(query, QStringLiteral("select id, policyno, company, \"type\", active from cpolicy where groupid=%1 "
                                    "and al3id is null order by company, \"type\", policyno")
                         .arg(clientId));
    row->PolicyTable = QStringList{BuildPolicyTable(query, rowIndex, transactionId, clientId, htmlPath_)};
    query.close();
    row->NewPolicyCell = BuildLink(QStringLiteral("NP"), rowIndex, transactionId, clientId, QStringLiteral("NEW"))
                         + LinkSeparator();
    return true;
}

bool TAssignList::MarkAssigned(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= count())
        return false;
    TAssignObject &row = rows_[rowIndex];
    row.Assigned = true;
    row.ClientCell = QStringLiteral("Assigned");
    row.NewPolicyCell.clear();
    row.PolicyTable = QStringList{QStringLiteral("Assigned")};
    return true;
}

void TAssignList::SetRowsPerPage(int rowsPerPage)
{
    rowsPerPage_ = qMax(1, rowsPerPage);
    firstRow_ = 1;
}

const QString &TAssignList::RefreshHTML(int firstRow, int rowsPerPage)
{
    firstRow_ = qMax(1, firstRow);
    rowsPerPage_ = qMax(1, rowsPerPage);
    pageText_.clear();
    const int last = qMin(count(), firstRow_ - 1 + rowsPerPage_);
    for (int index = firstRow_ - 1; index < last; ++index) {
        const TAssignObject &row = rows_.at(index);
        QString policies;
        for (const QString &line : row.PolicyTable)
            policies += line + QStringLiteral("\r\n");
        pageText_ += BuildTableRow(index, {row.PolicyCell, HtmlEscape(row.ClientName), row.ClientCell,
                                           row.NewPolicyCell, policies});
    }
    return pageText_;
}

std::optional<QString> TAssignList::UnassignedTag(const QString &tag) const
{
    if (tag == QLatin1String("unassigned"))
        return pageText_;
    if (tag == QLatin1String("pagelink"))
        return BuildPageLinks(count(), rowsPerPage_);
    return std::nullopt;
}

QString TAssignList::ProduceUnassignedPage(const QString &templateFile) const
{
    TemplateProducer producer([this](const QString &tag, const TemplateProducer::TagParams &) {
        return UnassignedTag(tag);
    });
    producer.setTemplateFile(templateFile);
    return producer.produce();
}

} // namespace al3
