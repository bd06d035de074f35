#pragma once

#include "base/Error.h"

namespace al3 {

// A report file (PDF or CSV) that could not be written.
class ReportFileError : public Error {
public:
    using Error::Error;
};

} // namespace al3
