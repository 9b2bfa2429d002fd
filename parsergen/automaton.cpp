// LR(0) automaton: not written yet.
#include "phases.h"

namespace VerezAdavo {

void build_derivations(Run& run) { run.internal_error("build_derivations (not available yet)"); }
void build_nullable(Run& run) { run.internal_error("build_nullable (not available yet)"); }
void generate_states(Run& run) { run.internal_error("generate_states (not available yet)"); }

}  // namespace VerezAdavo
