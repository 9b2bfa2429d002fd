// Reading a small scanner specification through a run of its own, as the frame
// does it (read, then number the equivalence classes), and looking at what the
// reader built: the messages, the output and action text written so far, and
// the NFA, which a small simulator walks over the equivalence classes.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "message_list.h"
#include "run.h"

namespace reader_test {

using Lines = std::vector<std::string>;

struct Reading {
  std::unique_ptr<yarel::MessageList> messages;
  std::unique_ptr<VeduDaviz::Run> run;
  int exitStatus = -1;   // the status when the run ended while reading, else -1
  int parseResult = 0;   // what read_specification returned
  std::string output;    // what reading wrote to the output file
  std::string actions;   // the action text

  // Reading came to its end (errors may have been reported on the way).
  bool completed() const { return exitStatus == -1 && parseResult == 0; }
  // ... and without any syntax error.
  bool succeeded() const { return completed() && !run->syntax_error_seen; }
  Lines lines() const { return messages->lines(); }
};

// Reads `spec` (shown as "x.l" in messages and line directives) with the given
// options; `moreFiles` are further input files, read after it as one
// specification. The output goes to memory (-t).
Reading readSpecification(const std::string& spec, const std::vector<std::string>& options = {},
                          const std::vector<std::string>& moreFiles = {});

// A positioned message of x.l.
std::string at(int line, const std::string& text);

// The accepting numbers (rule numbers, with the trailing-head mark where one
// was set) of the states the NFA can be in after reading all of `text` from
// `start`.
std::set<int> acceptedFrom(const VeduDaviz::Run& run, int start, std::string_view text);

// The rules that match exactly `text` in a start condition, from its normal
// entry or, with `lineStart`, from its beginning-of-line entry; the default
// rule, which matches every single character, is left out.
std::set<int> rulesMatching(const Reading& reading, std::string_view text, const std::string& condition = "INITIAL",
                            bool lineStart = false);

}  // namespace reader_test
