// Grammar reduction: not written yet.
#include "phases.h"

namespace VerezAdavo {

void remove_useless(Run& run) { run.internal_error("remove_useless (not available yet)"); }

}  // namespace VerezAdavo
