#pragma once

#include <QString>
#include <vector>

namespace al3 {

class Connection;

// Carrier umbrellas (carrierumbrellas): several company codes under one
// message address, for carrier rights. Every umbrella has its own id, and
// edits and deletes act on that id alone, whatever other umbrellas are named.
class CarrierUmbrellas {
public:
    struct Umbrella {
        int id = 0;
        QString name;
        QString messageAddress;
    };

    explicit CarrierUmbrellas(Connection &connection) : connection_(connection) {}

    std::vector<Umbrella> list() const; // by name
    // Returns the new umbrella's id, one above the highest in use. Throws
    // DatabaseError, also when another workstation keeps adding one meanwhile.
    int add(const QString &name, const QString &messageAddress);
    void update(int id, const QString &name, const QString &messageAddress);
    // Every company code under the umbrella gets umbrella -1 (none).
    void unlinkCarriers(int id);
    void remove(int id);

private:
    Connection &connection_;
};

} // namespace al3
