// Grammar reader: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VerezAdavo {

void read_grammar(Run& run) { run.internal_error("read_grammar (grammar reading is not available yet)"); }

}  // namespace VerezAdavo
