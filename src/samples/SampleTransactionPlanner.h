#pragma once

#include "samples/SampleDownloadParts.h"
#include "samples/SampleDownloadWriter.h"
#include "samples/SampleGroupWriter.h"
#include "samples/SampleInsuredFactory.h"

#include <QHash>

class QRandomGenerator;

namespace al3 {

// One transaction as written, before it is placed in a message.
struct SampleWrittenTransaction {
    int carrier = 0; // index into SampleTransactionPlanner::carriers()
    QList<QByteArray> records;
    SampleTransaction info;
};

// Invents the transactions of the sample downloads one after the other and
// writes their records: new policies (new business, renewals and changes of
// policies first seen), follow-ups of policies already written (changes,
// renewals, cancellations, non-renewals, reinstatements), transactions for
// the caller's known policies and a few memos without policy groups.
class SampleTransactionPlanner {
public:
    SampleTransactionPlanner(const SampleDownloadOptions &options, QRandomGenerator &random);

    SampleWrittenTransaction next();
    // The standard carriers asked for, then those added for known policies.
    const QList<SampleCarrierProfile> &carriers() const { return profiles_; }

private:
    int profileFor(const QString &naic);
    QByteArray customerId(const QString &sender);
    int addInsured(SampleInsured insured, const QString &sender);
    int insuredFor(int carrier, bool commercial);
    qint64 premiumFor(const QByteArray &lineCode);
    int newPolicy(SampleTransactionPlan &t);
    int knownPolicy(const SamplePolicy &known);
    void followUp(SamplePolicyState &p, SampleTransactionPlan &t);

    const SampleDownloadOptions &options_;
    QRandomGenerator &random_;
    SampleInsuredFactory people_;
    SampleGroupWriter groups_;
    QDate today_;
    QList<SampleCarrierProfile> profiles_;
    int standardCount_ = 1;
    QList<int> nextSerial_;
    QList<SampleInsured> insureds_;
    QHash<QString, QList<int>> insuredsBySender_;
    QHash<QString, int> nextCustomer_;
    QList<SamplePolicyState> policies_;
    QHash<int, int> policyOfKnown_; // index into options_.knownPolicies -> policy
    int nextKnown_ = 0;
};

} // namespace al3
