/*
 * Builds the policy cell as one HTML table, one row per record of the open query, each row holding
 * the status picture with the policy link, then the company and the type.
 */
#include "assign/PolicyTable.h"

#include "html/HtmlBuilder.h"
#include "store/Query.h"

namespace al3 {

QString buildPolicyTable(Query &policies, int rowIndex, int transactionId, int clientId, const QString &htmlPath)
{
    Q_UNUSED(clientId); // the P link names the policy; the client is the row's
    QString table = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" border=\"0\">");
    // Starts wherever the query stands and leaves it at eof, so a query already read to its end
    // yields an empty table.
    for (; !policies.eof(); policies.next()) {
        table += QStringLiteral("<tr><td width=\"125\">");
        table += buildStatusImage(htmlPath, policies.logical(QStringLiteral("active")));
        // The link joins rowIndex and transactionId with the policy id; the trimmed policy number
        // is the text it shows.
        table += buildLink(QStringLiteral("P"), rowIndex, transactionId, policies.integer(QStringLiteral("id")),
                           policies.text(QStringLiteral("policyno")).trimmed());
        table += QStringLiteral("</td><td width=\"100\">");
        table += htmlEscape(policies.text(QStringLiteral("company")).trimmed());
        table += QStringLiteral("</td><td width=\"100\">");
        table += htmlEscape(policies.text(QStringLiteral("type")).trimmed());
        table += QStringLiteral("</td></tr>");
    }
    table += QStringLiteral("</table>");
    return table;
}

} // namespace al3
