// Verbose state report: not written yet.
#include "phases.h"

namespace VerezAdavo {

void write_report(Run& run) { run.internal_error("write_report (not available yet)"); }

}  // namespace VerezAdavo
