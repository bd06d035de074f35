#pragma once

#include <QString>

namespace al3 {

// How one company code's policy numbers are normalised: the masks and the
// remove-last count of its naiccodes row (all empty and 0 when it has none).
struct CompanyPolicyFormat {
    QString policyMask;     // display form, written into cpolicy.policyno
    QString basePolicyMask; // matching form, compared with cpolicy.al3id
    int removeLast = 0;
    QString kavCompanyName;

    bool sameNumbers(const CompanyPolicyFormat &other) const
    {
        return policyMask == other.policyMask && basePolicyMask == other.basePolicyMask &&
               removeLast == other.removeLast;
    }
};

} // namespace al3
