#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace al3 {

class Connection;
class ProgressSink;

// One entry of the group tree beside the full view.
struct GroupNode {
    int level = 0;
    int groupId = 0;
    QString caption;
    int parent = -1; // index of the parent node, -1 at the top
};

struct RenderedTransaction {
    QString html; // the fragment for the page's AL3Data tag
    QList<GroupNode> nodes;
};

// One stored transaction of a policy, for the view's history list.
struct HistoryEntry {
    int transactionId = 0;
    QString transactionType; // the AL3 code ("RWL")
    QString typeDescription; // its description in the code list "CBPUR", or empty
    QDate effectiveDate;     // invalid when not stored
    QDate transactionDate;
    QDate importDate;
    std::optional<double> premium;       // none when not stored
    std::optional<double> premiumChange; // against the next older transaction, when both have a premium
    QString carrier;
    bool current = false;
    bool assigned = false;
};

// A page of the transactions that share a transaction's normalised policy
// number, newest (latest effective date) first.
struct TransactionHistory {
    QString policyNumber;
    QList<HistoryEntry> entries;
    bool more = false; // older transactions follow the page
};

// Renders one imported transaction completely: every group in file order with
// its caption and one line per element that has a value, formatted and
// translated to the carrier's code; the repeating groups (6CVA, 5FOR, 5LHG,
// 6CVH, 5RMK) as tables of one row per record. The dictionary is read once
// when the view is made, the carrier's translations once per transaction, so
// a transaction of any size takes the same few statements. Every text from
// the carrier or the dictionary is HTML-escaped.
class FullTransactionView {
public:
    explicit FullTransactionView(Connection &connection);

    RenderedTransaction showTransaction(int transactionId, ProgressSink &progress);

    // Up to `count` transactions of the transaction's policy number from the
    // `first` (0 the newest), found through the policy number index. A
    // transaction without a policy number has itself alone for a history; an
    // unknown transaction none.
    TransactionHistory history(int transactionId, int first, int count);

    static bool isTableGroup(const QString &code);
    static QString anchorName(int groupId) { return QStringLiteral("anchor_index_%1").arg(groupId); }

private:
    struct Element {
        int element = 0;
        QString referenceId;
        int start = 0;
        int length = 0;
        QString cls;
        QString dataType;
        QString description;
    };

    void loadDictionary();

    Connection &connection_;
    QHash<QString, QList<Element>> elements_; // by group code, in element order
};

} // namespace al3
