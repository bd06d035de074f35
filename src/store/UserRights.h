#pragma once

#include <QString>
#include <vector>

namespace al3 {

class Connection;

// Which carrier umbrellas (link type 0) and download paths (link type 1) each
// user may see: rows of al3rights, written at once, statement by statement.
// A right is never granted twice, also when two workstations grant it at once.
class UserRights {
public:
    enum class Kind { Carrier = 0, Directory = 1 };
    // An entry of a list: for a granted right the al3rights row's own id, for
    // one not granted the umbrella's or the path's id.
    struct Item {
        int id = 0;
        QString name;
    };

    explicit UserRights(Connection &connection) : connection_(connection) {}

    std::vector<Item> users() const; // by user name
    std::vector<Item> granted(int userId, Kind kind) const;
    std::vector<Item> notGranted(int userId, Kind kind) const;

    // Grants the umbrella or path of this id; nothing when it is granted already or gone.
    void grant(int userId, Kind kind, int targetId);
    void grantAll(int userId, Kind kind);
    // Removes exactly the one right with this al3rights id.
    void revoke(int rightId);
    void revokeAll(int userId, Kind kind);

private:
    std::vector<Item> items(const QString &statement, int userId) const;
    Connection &connection_;
};

} // namespace al3
