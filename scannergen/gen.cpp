// Scanner code generation: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VeduDaviz {

void generate_scanner(Run& run) { run.fatal("generating the scanner is not available yet"); }

}  // namespace VeduDaviz
