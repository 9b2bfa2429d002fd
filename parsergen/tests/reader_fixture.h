// Runs the grammar reader on a small grammar in a scratch directory and keeps
// everything reading produced: the exit code, the messages, the grammar tables
// and the texts written to the parser text, the declarations, the actions, the
// guards and the header file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_list.h"
#include "reader_testing.h"
#include "run.h"
#include "testsupport.h"

namespace reader_test {

struct ReadResult {
  int code = 0;  // VerezAdavo::testing::kReadingCompleted when reading finished
  int failure = 0;
  std::vector<std::string> messages;
  VerezAdavo::Grammar grammar;
  VerezAdavo::GrammarSettings settings;
  VerezAdavo::Options options;  // as the grammar left them
  VerezAdavo::Runtime runtime;
  std::string table;    // the parser text written so far
  std::string actions;  // the action text
  std::string decls;    // the declarations text (or the declarations header)
  std::string guards;   // the guard file, with %semantic_parser
  std::string header;   // the header file, with -d
  bool headerExists = false;

  bool completed() const { return code == VerezAdavo::testing::kReadingCompleted; }
  std::string allMessages() const {
    std::string text;
    for (const std::string& line : messages) text += line + "\n";
    return text;
  }
};

// Reads `grammar` as the file "g.y" with the given options in front of it.
inline ReadResult readGrammar(const std::string& grammar, std::vector<std::string> options = {}) {
  namespace fs = std::filesystem;
  yarel::test::TempDir dir;
  yarel::test::CurrentDir inside(dir.path());
  yarel::test::writeFile(dir / "g.y", grammar);
  yarel::test::writeFile(dir / "skel.sim", "simple $\n");
  yarel::test::writeFile(dir / "skel.hai", "hairy $\n");
  options.insert(options.end(), {"-s", "skel.sim", "-h", "skel.hai", "g.y"});

  ReadResult result;
  yarel::MessageList messages;
  {
    VerezAdavo::Run run(messages, {});
    result.code = VerezAdavo::testing::read_grammar_only(run, options);
    result.failure = run.failure;
    result.grammar = run.grammar;
    result.settings = run.settings;
    result.options = run.options;
    result.runtime = run.runtime;
    if (result.completed()) {
      result.table = run.tableText->contents();
      result.actions = run.actionText->contents();
      if (run.guardFile) {
        run.gf_close(run.declText);
        run.gf_close(run.guardFile);
      } else {
        result.decls = run.declText->contents();
      }
    }
    // What reading wrote to the run's files, put in place to be looked at (a run
    // that ends does that only when it succeeds).
    try {
      run.commit_outputs();
    } catch (const VerezAdavo::ExitEnd&) {
    }
    if (result.completed() && fs::exists(dir / "g.guc")) {
      result.decls = yarel::test::readFile(dir / "g.sth");
      result.guards = yarel::test::readFile(dir / "g.guc");
    }
  }
  result.messages = messages.lines();
  if (fs::exists(dir / "g_tab.h")) {
    result.headerExists = true;
    result.header = yarel::test::readFile(dir / "g_tab.h");
  }
  return result;
}

// The expected text of a positioned error in g.y.
inline std::string errorAt(int line, const std::string& text) {
  return "\"g.y\", line " + std::to_string(line) + ": " + text;
}

}  // namespace reader_test
