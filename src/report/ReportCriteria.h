#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include "store/SqlDialect.h"

namespace al3 {

// The eight things a transaction report can be narrowed and sorted by, in
// the order their conditions join the where part.
enum class ReportCriterion {
    Transaction,
    Line,
    Assigned,
    PolicyNumber,
    TransactionDate,
    EffectiveDate,
    DateImported,
    Carrier
};

enum class AssignedChoice { None, All, Assigned, Unassigned };

// One entry of the sort list: a criterion and whether it sorts descending.
struct ReportSortEntry {
    ReportCriterion criterion;
    bool descending = true;
    bool operator==(const ReportSortEntry &) const = default;
};

// What the person has ticked and typed. A value of an unticked criterion is
// ignored; a ticked criterion with no value adds no condition.
struct ReportCriteria {
    QList<ReportCriterion> ticked;
    QString transactionType;
    QString carrier;
    QString line;
    AssignedChoice assigned = AssignedChoice::None;
    QString policyNumber;
    QDate importedFrom, importedTo;
    QDate transactionFrom, transactionTo;
    QDate effectiveFrom, effectiveTo;
    QList<ReportSortEntry> sortOrder;

    bool isTicked(ReportCriterion c) const { return ticked.contains(c); }
};

// The where and order parts of the report statement, with the values the
// where part binds in order ("?" placeholders).
struct ReportStatement {
    QString where; // "" or " where (...) and (...)"
    QString order; // always ends with the transaction id, so pages never overlap; it runs
                   // the way the last sort entry does
    QVariantList values;
};

ReportStatement buildReportStatement(const ReportCriteria &criteria, Engine engine);

// The caption people see for a criterion ("Date Imported") and back.
QString criterionCaption(ReportCriterion criterion);
bool criterionFromCaption(const QString &caption, ReportCriterion *criterion);
// The column a criterion sorts by.
QString criterionSortColumn(ReportCriterion criterion);
// "Decending" or "Ascending", as the sort list shows it.
QString sortDirectionText(bool descending);

// The text of a LIKE pattern that matches `text` anywhere, with '\' as the
// escape character so that '%' and '_' match themselves.
QString containsPattern(const QString &text);

} // namespace al3
