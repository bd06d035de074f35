#pragma once

#include <QString>

// Look-ups of AL3 codes in the code table al3data\ddt and in the carriers'
// own code translations al3data\al3codedefs. The caller owns the query; the
// engine's errors reach the caller as DatabaseError.
namespace al3 {

class Query;

// Description of a code of a code list ("CBPUR", "REACD", ...), or empty.
QString lookupCodeDescription(Query &query, const QString &list, const QString &code);

// The host system's code for an AL3 code (list "LOBCD": the policy type), or
// the code exactly as passed when none is defined.
QString lookupKavCode(Query &query, const QString &list, const QString &code);

// The carrier's own code for a formatted value of class "CD", "IC" or "Y/N",
// or the value unchanged (other classes are not looked up).
QString translateCarrierCode(Query &query, const QString &naic, const QString &cls, const QString &value);

} // namespace al3
