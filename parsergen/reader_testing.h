// A test entry into the parser generator: runs a run only as far as the grammar
// reader, so that tests can look at what reading produced before any later phase
// runs or the run's files are closed.
#pragma once

#include <string>
#include <vector>

#include "run.h"

namespace VerezAdavo::testing {

constexpr int kReadingCompleted = -1;  // read_grammar returned normally
constexpr int kReadingAborted = -2;    // internal_error

// Scans `arguments` (the words after the program name), opens the run's files and
// reads the grammar. Returns kReadingCompleted when reading finished: run.grammar,
// run.failure and the still open texts (run.tableText, run.actionText,
// run.declText, run.guardFile: see GenFile::contents) can then be inspected, and
// the messages are in the run's message list. Otherwise returns the exit code the
// run ended with (its files are closed then) or kReadingAborted.
int read_grammar_only(Run& run, const std::vector<std::string>& arguments);

}  // namespace VerezAdavo::testing
