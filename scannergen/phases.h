// The phases of a scanner generator run, in the order the frame calls them.
// Each takes the run, reads what earlier phases left in it and adds its own part.
#pragma once

#include "run.h"

namespace VeduDaviz {

// reader.cpp: reads the whole specification (definitions, rules, user code up to
// the third section), streaming definitions code to the output and actions to the
// action text, and builds the NFA, the rules and the character classes. Returns
// 0 on success, nonzero when the rule grammar could not recover from an error.
int read_specification(Run& run);

// classes.cpp: numbers the equivalence classes once the rules are read (from the
// translation table when the specification gave one), fixes the class of NUL and
// rewrites the character classes in equivalence-class form.
void make_equivalence_classes(Run& run);

// dfa.cpp: the subset construction; every finished state is handed to table
// compression, and the backtracking report receives its states.
void build_dfa(Run& run);

// gen.cpp: the tables and the scanner code between the skeleton's sections,
// the action text and the user code.
void generate_scanner(Run& run);

}  // namespace VeduDaviz
