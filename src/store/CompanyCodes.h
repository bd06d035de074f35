#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace al3 {

class Connection;
class ProgressSink;

// The carriers' display settings (naiccodes) and their code translations
// (al3codedefs). A carrier's row is claimed with its record lock before it is
// written, so a row another workstation is editing is skipped, never
// overwritten.
class CompanyCodes {
public:
    struct Carrier {
        QString naicCode;
        QString al3Name;
        QString kavName;
        QString policyMask;
        QString basePolicyMask;
        int removeLast = 0;
        int umbrellaId = -1;
    };
    // What Apply writes to every selected carrier.
    struct DisplaySettings {
        QString kavName; // trimmed when stored
        QString policyMask;
        QString basePolicyMask;
        int removeLast = 0;
    };
    struct CodeTranslation {
        QString al3Code;
        QString carrierCode;
    };
    enum class Order { CarrierName, NaicCode };
    enum class Outcome { Saved, Locked, Missing };

    explicit CompanyCodes(Connection &connection) : connection_(connection) {}

    std::vector<Carrier> carriers(Order order) const;
    // Saves the settings on one carrier and, when the name is not blank,
    // names its host policies by it. Locked: another workstation holds the
    // row, nothing written. Missing: the carrier is gone. `alsoDo` runs after
    // the save in the same database transaction, while the saved row stays
    // locked against imports reading the carrier's masks; when it throws,
    // nothing of the carrier is kept.
    // The policies are renamed a slice at a time, each slice reported to
    // `progress` (when given) so a window keeps painting.
    Outcome apply(const QString &naicCode, const DisplaySettings &settings,
                  const std::function<void()> &alsoDo = nullptr, ProgressSink *progress = nullptr);
    Outcome setUmbrella(const QString &naicCode, int umbrellaId);

    std::vector<CodeTranslation> translations(const QString &naicCode) const; // by AL3 code
    // A translation is its carrier, AL3 code and carrier code, stored once:
    // adding one the carrier has changes nothing.
    void addTranslation(const QString &naicCode, const CodeTranslation &code);
    // Acts on the row equal to `was`; throws DatabaseError when it is gone or
    // the carrier has `now` already.
    void updateTranslation(const QString &naicCode, const CodeTranslation &was, const CodeTranslation &now);
    void removeTranslation(const QString &naicCode, const CodeTranslation &code);
    // Adds every translation of `from` that `to` lacks; returns how many.
    int pasteTranslations(const QString &from, const QString &to);

private:
    Connection &connection_;
};

} // namespace al3
