// DFA construction: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VeduDaviz {

void build_dfa(Run& run) { run.fatal("building the DFA is not available yet"); }

}  // namespace VeduDaviz
