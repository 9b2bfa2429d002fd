// Action text framing: not written yet.
#include "phases.h"

namespace VerezAdavo {

void write_action_prologue(Run& run) { run.internal_error("write_action_prologue"); }
void write_guard_prologue(Run& run) { run.internal_error("write_guard_prologue"); }
void write_epilogues(Run& run) { run.internal_error("write_epilogues"); }

}  // namespace VerezAdavo
