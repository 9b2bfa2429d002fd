// Specification reader: not written yet. A run that gets here ends as a failure.
#include "phases.h"

namespace VeduDaviz {

int read_specification(Run& run) { run.fatal("reading scanner specifications is not available yet"); }

// Until the reader exists: the rest of the input is the user code.
void copy_user_code(Run& run) {
  if (!run.input) return;
  for (int c = run.input->getc(); c >= 0; c = run.input->getc()) run.output->putc(c);
}

}  // namespace VeduDaviz
