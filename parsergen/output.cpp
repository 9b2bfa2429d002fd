// Parser tables and parser file: not written yet.
#include "phases.h"

namespace VerezAdavo {

void write_parser_text(Run& run) { run.internal_error("write_parser_text (not available yet)"); }

}  // namespace VerezAdavo
