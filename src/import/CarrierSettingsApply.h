#pragma once

#include "store/CompanyCodes.h"

#include <QStringList>

namespace al3 {

class Connection;
class ProgressSink;

// What Apply, or Apply and Format, did to each selected carrier.
struct CarrierSettingsReport {
    QStringList saved;
    QStringList locked;  // held by another workstation: nothing written, not re-formatted
    QStringList missing; // deleted meanwhile

    // A message naming the carriers that were not saved, or empty.
    QString problems() const;
};

// Saves the same display settings on every carrier in `naicCodes`, in order.
// With `reformat`, each saved carrier's stored downloads are re-formatted
// with the settings just saved, in the same database transaction as its
// save; a carrier that cannot be saved is skipped and reported. A database
// error ends the run: carriers finished before it stay finished, the failing
// one is left as it was.
CarrierSettingsReport applyCarrierSettings(Connection &connection, const QStringList &naicCodes,
                                           const CompanyCodes::DisplaySettings &settings, bool reformat,
                                           ProgressSink &progress);

} // namespace al3
