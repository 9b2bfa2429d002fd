// Conflict resolution: not written yet.
#include "phases.h"

namespace VerezAdavo {

void resolve_conflicts(Run& run) { run.internal_error("resolve_conflicts (not available yet)"); }
void conflict_log_terse(Run& run) { run.internal_error("conflict_log_terse (not available yet)"); }
void conflict_log_report(Run& run) { run.internal_error("conflict_log_report (not available yet)"); }

}  // namespace VerezAdavo
