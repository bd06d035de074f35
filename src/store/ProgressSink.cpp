/*
 * Free forwarding functions that take the value first and the sink last, each passing one call to
 * the given ProgressSink.
 */
#include "store/ProgressSink.h"

namespace al3 {

void SetProgressRange(int minimum, int maximum, ProgressSink &bar) { bar.setRange(minimum, maximum); }
void StepProgress(int step, ProgressSink &bar) { bar.step(step); }
void SetProgressPosition(int position, ProgressSink &bar) { bar.setPosition(position); }

} // namespace al3
