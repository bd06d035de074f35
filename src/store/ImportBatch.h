#pragma once

#include "format/AL3Record.h"
#include "store/CompanyPolicyFormat.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <vector>

namespace al3 {

// The rows that a run of download records turns into, held in memory until
// ImportWriter stores them in one database transaction. Transaction and
// group numbers are given only then, in file order, from the counters.
struct ImportBatch {
    struct Transaction {
        int transactionId = 0; // given when stored
        QString messageAddress;
        QString line;
        QString type;
        QString transactionType;
        int importBy = 0;
        int pathId = -1;
        int sessionId = 0;
        QDate importDate;
        QDate transactionDate;
        QDate effectiveDate;
        bool current = false;
        QString al3Line;

        // Columns written by later records of the transaction; null until then.
        bool hasInsured = false; // "5BIS"
        QString keyfieldSearch;
        QString companyInsuredId;
        QString agencyInsuredId;
        bool hasSpecialId = false; // "5ISI", "5NID"
        QString specialId;
        bool hasPolicy = false; // "5BPI"
        QString naic;
        QString policyNumber;
        QString policyNumberMasked;
        QString policyNumberRaw;
        QString lobCode;
        QString lobSubcode;
        QString premium; // plain decimal text; empty is null
        QString premiumQuoted;
        QString premiumCommission;
        QString npn;
        QDate originDate;
        QDate periodStartDate;
        QDate periodEndDate;
        bool hasTermination = false; // "5CNR"
        QString terminationReason;
    };

    struct Group {
        int transactionIndex = 0; // into transactions
        int transactionId = 0;    // given when stored
        int groupId = 0;          // given when stored
        QString messageAddress;
        QString group;
        int level = 0;
        int iteration = 0;
        int parentLevel = 0;
        int parentIteration = 0;
        QString al3Line;

        // Text fields of the header, read from the record when they are stored.
        static constexpr int TableStart = 11, ParentGroupStart = 17, ParentTableStart = 21;
        QString table() const { return AL3Record::readField(al3Line, TableStart, 1); }
        QString parentGroup() const { return AL3Record::readField(al3Line, ParentGroupStart, 4); }
        QString parentTable() const { return AL3Record::readField(al3Line, ParentTableStart, 1); }
    };

    std::vector<Transaction> transactions;
    std::vector<Group> groups;
    // Policy numbers whose current transaction must be chosen again, each
    // with the company code it was last marked under.
    QHash<QString, QString> marks;
    // The policy number format each company code of the batch was read with.
    QHash<QString, CompanyPolicyFormat> formats;

    bool isEmpty() const { return transactions.empty() && groups.empty(); }
    void clear()
    {
        transactions.clear();
        groups.clear();
        marks.clear();
        formats.clear();
    }
};

} // namespace al3
