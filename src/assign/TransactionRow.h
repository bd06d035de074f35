#pragma once

#include <QDate>
#include <QSqlRecord>
#include <QString>

namespace al3 {

// One transaction as the assignment engine takes it: the al3transactions
// columns it uses plus the carrier's names joined from naiccodes (the shape of
// the candidate query's rows). Null texts are empty, null numbers 0 and null
// dates invalid.
struct TransactionRow {
    int transactionId = 0;
    QString messageAddress;
    QString line;
    QString type;
    QString transactionType;
    int importBy = 0;
    int pathId = 0;
    int sessionId = 0;
    QDate importDate;
    QDate transactionDate;
    QDate transactionEffectiveDate;
    bool assigned = false;
    bool current = false;
    bool syncFlag = false;
    QString keyfieldSearch;
    QString naic;
    QString policyNumber;
    QString policyNumberMasked;
    QString lobCode;
    double premium = 0;
    QDate periodStartDate;
    QDate periodEndDate;
    QString terminationReason;
    int assignedTo = 0;
    QString al3CompanyName;
    QString kavCompanyName;

    // Reads the columns by name (any letter case); absent columns keep their defaults.
    static TransactionRow fromRecord(const QSqlRecord &record);
};

} // namespace al3
