#pragma once

#include "assign/AssignObject.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace al3 {

class Connection;
class Query;

// The Assign window's list of candidate transactions, one AssignObject per
// row in the order of the candidate query, with the paging state and the page
// rendering into unassigned.html. Rows stay in the list until it is rebuilt.
class AssignList {
public:
    // htmlPath: the HTML folder, for the status pictures of the policy tables.
    explicit AssignList(QString htmlPath = QString());

    // Clears the list and adds a row for every row of the open candidate query
    // (from its current row on), with the cells of an open row. `lookup` reads
    // the purpose of each transaction type.
    void buildUnassigned(Query &candidates, Query &lookup);

    // The list of a large window: the candidates' ids in order of insured,
    // policy number and id, read a part at a time through an index (the first
    // part at once, the rest by readMoreCandidates); the cells of a page are
    // read by id when it is shown (loadRows), with the purposes of the
    // transaction types read once.
    void openCandidates(Connection &connection, int userId, bool useDirectoryRights, bool useCarrierRights,
                        int firstPart = 500);
    // Appends up to maxRows further candidates; true when every one has been read.
    bool readMoreCandidates(Connection &connection, int maxRows);
    // Reads further candidates until the list holds endIndex rows or all of them.
    void readCandidatesTo(Connection &connection, int endIndex);
    // False while candidates after the last listed one may still be unread.
    bool allCandidatesRead() const { return allRead_; }
    // A complete list of the given ids.
    void setCandidates(const QList<int> &transactionIds);
    // Reads the cells of the rows from firstIndex up to (not including) endIndex
    // that have not been read yet, in one statement, and their suggested
    // clients when those are asked for.
    void loadRows(Connection &connection, int firstIndex, int endIndex);
    // Rows whose client is not chosen yet offer up to three suggested clients,
    // each a link (command S) that chooses it, with the reason beside it.
    void setSuggestClients(bool suggest) { suggestClients_ = suggest; }
    // The row's index, -1 when the transaction is not in the list.
    int indexOf(int transactionId) const;

    // Records the chosen client and rebuilds the client cell. False (nothing
    // changed) for an unknown row, a row of another transaction or an assigned row.
    bool updateUnassignedClientLink(int rowIndex, int transactionId, const QString &clientKeyfield, int clientId);
    // Rebuilds the new-policy cell and the policy table for the client's KAV
    // policies that carry no AL3 number yet; client 0 empties both.
    bool buildUnassignedPolicyLinks(Query &query, int rowIndex, int transactionId, int clientId);
    // The row's transaction has been written: its links give way to "Assigned"
    // (or another text, such as when another workstation wrote it first).
    bool markAssigned(int rowIndex, const QString &text = QStringLiteral("Assigned"));

    int count() const { return static_cast<int>(rows_.size()); }
    const AssignObject &at(int rowIndex) const { return rows_.at(rowIndex); }

    // Paging: the 1-based number of the first row shown and the rows per page.
    int firstRow() const { return firstRow_; }
    int rowsPerPage() const { return rowsPerPage_; }
    // A new page size starts again at the first row.
    void setRowsPerPage(int rowsPerPage);

    // Renders the page that starts at firstRow and keeps it for the "unassigned" tag.
    const QString &refreshHTML(int firstRow, int rowsPerPage);
    const QString &pageText() const { return pageText_; }

    // The tag handler of unassigned.html: "unassigned" and "pagelink".
    std::optional<QString> unassignedTag(const QString &tag) const;
    // unassigned.html produced with the last rendered page. Throws
    // Error when the template cannot be read.
    QString produceUnassignedPage(const QString &templateFile) const;

private:
    AssignObject *rowFor(int rowIndex, int transactionId);
    QString openClientCell(int rowIndex, int transactionId) const;
    QString suggestionLines(const AssignObject &row, int rowIndex) const;
    void fillOpenRow(AssignObject &row, int index, const QString &policyNumber, const QString &company,
                     const QString &line, const QString &purpose) const;

    QString htmlPath_;
    QList<AssignObject> rows_;
    int firstRow_ = 1;
    int rowsPerPage_ = 10;
    QString pageText_;
    QHash<QString, QString> purposes_; // transaction type -> description, for loadRows
    bool purposesRead_ = false;
    QHash<int, int> indexById_;
    // Where reading the candidates stands: their from/where part and the sort
    // key of the last one read.
    QString candidatesFrom_;
    QString lastKeyfield_, lastPolicyNumber_;
    int lastId_ = 0;
    bool anyRead_ = false;
    bool allRead_ = true;
    bool suggestClients_ = false;
};

} // namespace al3
