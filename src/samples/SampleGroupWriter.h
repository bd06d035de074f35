#pragma once

#include "samples/SampleDownloadParts.h"

#include <QDateTime>

class QRandomGenerator;

namespace al3 {

class AL3RecordBuilder;

// Writes the AL3 records of the sample downloads: the message envelope and,
// for each transaction, its header and data groups at the positions the
// importer reads (see the layouts in SampleDownloadWriter.h).
class SampleGroupWriter {
public:
    explicit SampleGroupWriter(QRandomGenerator &random) : random_(random) {}

    QByteArray messageHeader(const SampleCarrierProfile &carrier, int messageNumber, const QDateTime &sent) const;
    // messageLength: characters of the whole message, this trailer included.
    QByteArray messageTrailer(const SampleCarrierProfile &carrier, qint64 messageLength) const;
    // Appends the transaction header and every data group of the transaction.
    void transaction(const SampleTransactionPlan &t, QList<QByteArray> &records) const;

    static constexpr int MessageTrailerLength = 240;

private:
    QByteArray transactionHeader(const SampleTransactionPlan &t) const;
    QByteArray policy(const SampleTransactionPlan &t) const;
    QByteArray insured(const SampleTransactionPlan &t) const;
    QByteArray insuredAddress(const SampleTransactionPlan &t) const;
    QByteArray personalInfo(const SampleTransactionPlan &t) const;
    QByteArray nameIds(const SampleTransactionPlan &t) const;
    QByteArray cancellation(const SampleTransactionPlan &t) const;
    void forms(const SampleTransactionPlan &t, QList<QByteArray> &records) const;
    void coverages(const SampleTransactionPlan &t, QList<QByteArray> &records) const;
    QByteArray remark(const SampleTransactionPlan &t, bool underPolicy) const;

    QRandomGenerator &random_;
};

} // namespace al3
