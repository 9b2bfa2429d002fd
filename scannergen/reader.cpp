// Specification reader: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VeduDaviz {

int read_specification(Run& run) { run.fatal("reading scanner specifications is not available yet"); }

}  // namespace VeduDaviz
