#pragma once

#include <QString>

namespace al3 {

// A client that may be the insured of a waiting transaction.
struct ClientSuggestion {
    int clientId = 0;
    QString name;           // the client's keyfield, plain text
    int score = 0;          // 0 to 100, higher is likelier
    bool confident = false; // the evidence leaves little doubt
    QString reason;         // in plain words: "same postal code and street number; name 92% alike"
};

} // namespace al3
