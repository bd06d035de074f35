#pragma once

#include "store/CompanyPolicyFormat.h"

#include <QString>

namespace al3 {

class Connection;
class ProgressSink;

// Mask characters: "#" copies the next character of the compacted number
// (blanks and dashes removed), "X" skips one, "-" writes a dash, "S" a blank,
// "." stops; anything else writes nothing. Only the first 25 positions count,
// and nothing is written once the number is used up. The result is trimmed
// and then loses its last removeLast characters.
QString applyPolicyMask(const QString &raw, const QString &mask, int removeLast);

// The naiccodes row of a company code; a missing row gives the empty format.
CompanyPolicyFormat loadCompanyPolicyFormat(Connection &connection, const QString &companyCode);

// Marks the newest transaction of the company code with this normalised policy
// number as current (latest transaction date, then effective date, then
// number) and clears the flag of every other transaction with that number,
// whatever its company code.
void markCurrentTransaction(Connection &connection, const QString &companyCode, const QString &policyNumber);

// Rewrites the stored policy numbers of every transaction of the company code
// from its raw number with the given format, and the numbers of the host
// policies assigned from its current transactions (found by their number
// before the rewrite; a blank number finds none); also sets those policies'
// company name when the format has one. Current flags are not recomputed.
// Runs in one database transaction (the caller's, when one is open): a
// failure leaves the carrier as it was. Progress is reported a slice of rows
// at a time. Throws DatabaseError.
void reformatCompanyDownloads(Connection &connection, const QString &companyCode, const CompanyPolicyFormat &format,
                              ProgressSink &progress);

} // namespace al3
