// A scanner generator run set up for the building blocks that the reader calls:
// options as a test chooses them, the class lists of a fresh run, and the output
// and action text held in memory. No file is touched.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message_list.h"
#include "phases.h"

namespace VeduDaviz::test {

class ModelRun {
 public:
  explicit ModelRun(int charsetSize = 128, bool equivalenceClasses = true) {
    run = std::make_unique<Run>(messages, std::string_view{});
    run->options.charsetSize = charsetSize;
    run->options.equivalenceClasses = equivalenceClasses;
    run->options.metaEquivalenceClasses = equivalenceClasses;
    run->inputName = run->displayName = "t.l";
    run->output = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
    run->actionText = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
    run->setUpClassLists();
  }

  Run& operator*() { return *run; }
  Run* operator->() { return run.get(); }

  std::string output() const { return run->output->contents(); }
  std::string actions() const { return run->actionText->contents(); }
  std::vector<std::string> lines() {
    run->flush_messages();
    return messages.lines();
  }

  // Runs `step`; returns the exit status it ended the run with, or -1 when it
  // returned normally.
  template <typename Step>
  int exitOf(Step step) {
    try {
      step();
    } catch (const ExitEnd& exit) {
      return exit.status;
    }
    return -1;
  }

  yarel::MessageList messages;
  std::unique_ptr<Run> run;
};

}  // namespace VeduDaviz::test
