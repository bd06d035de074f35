/*
 * Applies one set of display settings to each carrier code in turn through CompanyCodes::apply,
 * and files each code under saved, locked or missing by the outcome apply returns. When
 * re-formatting is asked for, the re-format of that carrier's downloads, built from the same
 * masks, is handed to apply as a callback so it can run with that carrier's save. problems() then
 * turns the locked and missing lists into a message.
 */
#include "import/CarrierSettingsApply.h"

#include "import/PolicyNumbers.h"

namespace al3 {

QString CarrierSettingsReport::problems() const
{
    QStringList lines;
    if (!locked.isEmpty())
        lines << QStringLiteral("Record is currently locked by another user; not saved: %1.")
                     .arg(locked.join(QStringLiteral(", ")));
    if (!missing.isEmpty())
        lines << QStringLiteral("Deleted by another user; not saved: %1.").arg(missing.join(QStringLiteral(", ")));
    // Stays empty when nothing was locked or missing, because no line is added then.
    return lines.join(QLatin1Char('\n'));
}

CarrierSettingsReport applyCarrierSettings(Connection &connection, const QStringList &naicCodes,
                                           const CompanyCodes::DisplaySettings &settings, bool reformat,
                                           ProgressSink &progress)
{
    CompanyCodes codes(connection);
    CompanyPolicyFormat format;
    format.policyMask = settings.policyMask;
    format.basePolicyMask = settings.basePolicyMask;
    format.removeLast = settings.removeLast;
    // The company name of the policies is set by the save itself.
    CarrierSettingsReport report;
    for (const QString &code : naicCodes) {
        // A new callback is made for each carrier. It stays empty when reformat is off.
        std::function<void()> alsoDo;
        if (reformat)
            alsoDo = [&] { reformatCompanyDownloads(connection, code, format, progress); };
        switch (codes.apply(code, settings, alsoDo, &progress)) {
        case CompanyCodes::Outcome::Saved:
            report.saved << code;
            break;
        case CompanyCodes::Outcome::Locked:
            report.locked << code;
            break;
        case CompanyCodes::Outcome::Missing:
            report.missing << code;
            break;
        }
    }
    return report;
}

} // namespace al3
