#pragma once

#include "import/AL3TransferMethods.h"
#include "import/PolicyNumbers.h"
#include "store/ImportBatch.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>

namespace al3 {

class AL3Record;
class Connection;

// Turns the records of one download file, in file order, into the rows of
// an ImportBatch: what each group code does to the transaction row, the date
// rules, the amounts and the two senders' special cases.
class ImportBatchBuilder {
public:
    // What is carried from one batch to the next. Batches start at a "2TRG"
    // record (or the start of the file), so no transaction is open then.
    struct State {
        QString messageAddress;
        bool seenTransaction = false;
        int transactions = 0;
        int groups = 0;
        int skippedRecords = 0;
    };

    ImportBatchBuilder(Connection &connection, const QString &filePath, const ImportOptions &options);

    // Adds one line of the normalised file (recordNumber counts from 1).
    // Throws DownloadFormatError for a record that cannot be read; the batch
    // then holds exactly what the records before it made.
    void add(const QString &line, int recordNumber, ImportBatch &batch);

    // Where the company codes' policy number formats come from, each read
    // once a file; loadCompanyPolicyFormat unless set.
    using FormatLoader = std::function<CompanyPolicyFormat(const QString &companyCode)>;
    void setFormatLoader(FormatLoader loader) { loadFormat_ = std::move(loader); }

    // Formats the writer found changed since they were read: later batches use them.
    void adoptFormats(const QHash<QString, CompanyPolicyFormat> &formats);

    const State &state() const { return state_; }
    // Continues from a saved state with a new, empty batch.
    void restart(const State &state);

private:
    void insertTransaction(const AL3Record &record, int recordNumber, ImportBatch &batch);
    void updatePolicy(const AL3Record &record, ImportBatch::Transaction &t, ImportBatch &batch);
    // The data group of a record; false for envelope records, which are not stored.
    bool readGroup(const AL3Record &record, const QString &code, int recordNumber, ImportBatch::Group &group) const;
    const CompanyPolicyFormat &formatOf(const QString &companyCode);
    // The record's group code (AL3Record::groupCode), shared from codes_.
    QString groupCode(const QString &text);

    Connection &connection_;
    QString filePath_;
    ImportOptions options_;
    State state_;
    bool commercial_ = false;
    int open_ = -1;   // index of the open transaction in the batch
    int currentYear_; // decides the century of six-digit dates
    QHash<QString, CompanyPolicyFormat> formats_;
    FormatLoader loadFormat_;
    // Codes met so far, by a hash of their characters: a file uses few codes,
    // and every group row keeps a copy of its code.
    std::array<QString, 64> codes_;
};

} // namespace al3
