#pragma once

#include <QString>
#include <vector>

namespace al3 {

class Connection;

// The folders the transfer run looks in for download files (al3paths).
// Every write is one keyed statement; the list is short.
class DownloadPaths {
public:
    struct Path {
        int id = 0;
        QString path;
        QString description;
    };

    explicit DownloadPaths(Connection &connection) : connection_(connection) {}

    // Every path, by description.
    std::vector<Path> list() const;
    void add(const QString &path, const QString &description);
    // Throws DatabaseError when the path is gone (deleted on another workstation).
    void update(int id, const QString &path, const QString &description);
    // Rights and transactions that point to the path stay as they are.
    void remove(int id);

private:
    Connection &connection_;
};

} // namespace al3
