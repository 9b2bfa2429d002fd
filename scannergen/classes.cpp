// Equivalence classes after reading: numbers the character partition the reader
// refined (or the classes of a %t table), settles the class of NUL and rewrites
// the character classes as lists of class numbers.
//
// In:  Classes (ec_next/ec_of partition or the %t table, the character classes).
// Out: Classes.ecCount, ec_of numbered, nul_ec, classes in class-number form.
#include <cstdlib>

#include "phases.h"

namespace VeduDaviz {

void make_equivalence_classes(Run& run) {
  Classes& c = run.classes;
  const int size = run.options.charsetSize;
  if (!c.xlate.empty()) {
    // The %t numbering puts NUL's class into slot 0 itself.
    c.ecCount = ecs_from_translation(run);
  } else {
    if (run.options.equivalenceClasses)
      c.ecCount = number_ecs(c.ec_next, c.ec_of, size);
    else
      c.ecCount = size;
    // NUL is kept at the index of the set size while the partition is built.
    c.ec_of[0] = c.ec_of[static_cast<std::size_t>(size)];
  }
  c.nul_ec = std::abs(c.ec_of[0]);
  if (run.options.equivalenceClasses) classes_to_ecs(run);
}

}  // namespace VeduDaviz
