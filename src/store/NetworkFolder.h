#pragma once

#include <QString>

namespace al3 {

// The kind of network file system that holds folder ("NFS", "SMB/CIFS",
// "network drive", ...), or empty when it is on a local disk or the system
// cannot tell. The local engine's write-ahead log needs memory shared between
// the processes that use it, which a network file system does not give
// between hosts.
QString networkFileSystemOf(const QString &folder);

} // namespace al3
