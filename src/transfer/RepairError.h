#pragma once

#include "base/Error.h"

namespace al3 {

// A repair or maintenance command refused or stopped; message() says why and
// what was left as it was.
class RepairError : public al3::Error {
public:
    using al3::Error::Error;
};

} // namespace al3
