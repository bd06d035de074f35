#pragma once

#include <QString>

// The search key stored with every transaction: the insured's AL3 name field
// written as "Last, First I" for people and as the proper-cased name for
// businesses. Clients are looked up and unassigned lists sorted by it.
namespace al3 {

// field: the 60-character AL3 name field, trimmed and without "?"; its first
// character gives the layout ("C", "F", "G" or "P"). commercial: the
// transaction's type is "C". Person keys keep a closing blank.
QString buildSearchKey(bool commercial, const QString &field);

// A free-form name (layout letter first) reordered as "Last, First I".
QString reorderToLastFirst(const QString &field);

} // namespace al3
