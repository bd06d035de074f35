/*
 * Free-function forms of the sink's calls, each forwarding unchanged.
 */
#include "base/ProgressSink.h"

namespace al3 {

void setProgressRange(int minimum, int maximum, ProgressSink &bar)
{
    bar.setRange(minimum, maximum);
}
void stepProgress(int step, ProgressSink &bar)
{
    bar.step(step);
}
void setProgressPosition(int position, ProgressSink &bar)
{
    bar.setPosition(position);
}

} // namespace al3
