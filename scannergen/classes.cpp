// Equivalence classes after reading: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VeduDaviz {

void make_equivalence_classes(Run& run) { run.fatal("building equivalence classes is not available yet"); }

}  // namespace VeduDaviz
