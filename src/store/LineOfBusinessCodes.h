#pragma once

#include <QString>
#include <vector>

namespace al3 {

class Connection;

// The host policy type each line-of-business code ("LOBCD" rows of ddt) maps
// to, and the retyping of host policies by it.
class LineOfBusinessCodes {
public:
    struct Line {
        QString code;
        QString kavCode;
    };
    enum class Outcome { Saved, Locked, Missing };

    explicit LineOfBusinessCodes(Connection &connection) : connection_(connection) {}

    // The LOB codes that have a value, by value.
    std::vector<Line> lines() const;
    // Stores the host code (trimmed) on the line, claimed first, and when it
    // is not blank retypes the policies whose type is still the LOB code.
    Outcome apply(const QString &code, const QString &kavCode);
    // Gives every policy of the AL3 line the line's stored host code; returns
    // the policies changed, 0 when the line has no code stored.
    int clean(const QString &code);

private:
    Connection &connection_;
};

} // namespace al3
