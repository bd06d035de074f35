#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace al3 {

class Connection;
class Prompt;
struct SamplePolicy;

// One policy that the demo agency already has in its host tables.
struct DemoPolicy {
    QString naic;         // carrier; one of the sample carrier profiles
    QString policyNumber; // as the carrier writes it in its downloads (5BPI)
    QString insured;      // a person's "First [Middle] Last" or a business name
    bool commercial = false;
    QString lobCode;  // AL3 line of business
    QString policyno; // cpolicy.policyno: the number masked with the display mask
    QString al3id;    // cpolicy.al3id: masked with the base mask; empty when not linked to AL3 data
    double premium = 0;
    bool active = true;
    // policyno as somebody at the agency typed it, in neither of the forms the
    // carrier's masks give: the automatic assignment cannot find the policy,
    // so its downloads wait in Step 2 until a person links them to it.
    bool handTyped = false;
};

// A small, believable agency for demonstrations and manual testing: users,
// the carriers of the sample downloads (SampleDownloadWriter::standardCarriers)
// with their masks and umbrellas, the host code lists, clients and their policies.
//
// Every demo user's password is "demo" (stored upper case, typed in any case).
class DemoAgency {
public:
    // The demo users' login names, in user number order (1, 2, ...), and their
    // password, as stored.
    static QStringList loginNames();
    static inline const QString Password = QStringLiteral("DEMO");

    struct Counts {
        int users = 0;
        int carriers = 0;
        int umbrellas = 0;
        int codes = 0;
        int clients = 0;
        int policies = 0;
    };

    // How many of the standard sample carriers the agency writes with.
    static constexpr int CarrierCount = 8;

    // The policies Fill writes, in order.
    static QList<DemoPolicy> policies();
    // The same policies in the form SampleDownloadOptions::knownPolicies takes,
    // so sample downloads can carry transactions for policies the agency holds.
    static QList<SamplePolicy> knownPolicies();

    // Writes the agency into a freshly created database, in one transaction.
    // Client numbers come from the data counter. Host translations of the
    // line-of-business codes are set on the "LOBCD" rows of ddt already loaded.
    // Throws DatabaseError.
    static Counts fill(Connection &connection, Prompt &prompt);
};

} // namespace al3
