#pragma once

#include "base/Error.h"

namespace al3 {

// A report layout file that is missing, unreadable or not in the layout format.
class ReportLayoutError : public Error {
public:
    using Error::Error;
};

} // namespace al3
