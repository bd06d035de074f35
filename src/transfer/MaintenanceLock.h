#pragma once

#include <QString>

namespace al3 {

class Connection;

// Keeps the repair and maintenance commands to one at a time across every
// workstation of the database: a lock held by the connection while the
// command runs. Constructing it throws RepairError when another workstation
// runs one now; the lock goes when the object does.
class MaintenanceLock {
public:
    explicit MaintenanceLock(Connection &connection);
    ~MaintenanceLock();
    MaintenanceLock(const MaintenanceLock &) = delete;
    MaintenanceLock &operator=(const MaintenanceLock &) = delete;

private:
    Connection &connection_;
};

} // namespace al3
