// LALR(1) lookaheads: not written yet.
#include "phases.h"

namespace VerezAdavo {

void compute_lookaheads(Run& run) { run.internal_error("compute_lookaheads (not available yet)"); }

}  // namespace VerezAdavo
