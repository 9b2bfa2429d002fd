// Reading specifications for the reader tests, and the NFA simulator.
#include "reader_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "phases.h"
#include "testsupport.h"

namespace reader_test {

namespace {

// One scratch directory per test program, holding the skeleton and the
// specification files; names are numbered, so that runs on several threads
// never share a file.
const std::filesystem::path& scratch() {
  static yarel::test::TempDir dir;
  static std::once_flag skeleton;
  std::call_once(skeleton, [] { yarel::test::writeFile(dir / "sk", "%%\n"); });
  return dir.path();
}

std::filesystem::path newFile(const std::string& contents) {
  static std::atomic<int> counter{0};
  const std::filesystem::path path = scratch() / ("spec" + std::to_string(counter++) + ".l");
  yarel::test::writeFile(path, contents);
  return path;
}

}  // namespace

Reading readSpecification(const std::string& spec, const std::vector<std::string>& options,
                          const std::vector<std::string>& moreFiles) {
  std::vector<std::filesystem::path> files{newFile(spec)};
  for (const std::string& more : moreFiles) files.push_back(newFile(more));
  std::vector<std::string> args{"ZedEdod", "-t", "-S" + (scratch() / "sk").string()};
  args.insert(args.end(), options.begin(), options.end());
  for (const auto& file : files) args.push_back(file.string());

  Reading reading;
  reading.messages = std::make_unique<yarel::MessageList>();
  reading.run = std::make_unique<VeduDaviz::Run>(*reading.messages, "x.l");
  VeduDaviz::Run& run = *reading.run;
  try {
    run.initialise(args);
    reading.parseResult = VeduDaviz::read_specification(run);
    if (reading.parseResult != 0)
      run.line_message("fatal parse error");
    else
      VeduDaviz::make_equivalence_classes(run);
  } catch (const VeduDaviz::ExitEnd& exit) {
    reading.exitStatus = exit.status;
  }
  if (run.output) reading.output = run.output->contents();
  if (run.actionText) reading.actions = run.actionText->contents();
  run.flush_messages();
  for (const auto& file : files) std::filesystem::remove(file);
  return reading;
}

std::string at(int line, const std::string& text) { return "\"x.l\", line " + std::to_string(line) + ": " + text; }

std::set<int> acceptedFrom(const VeduDaviz::Run& run, int start, std::string_view text) {
  const VeduDaviz::Nfa& n = run.nfa;
  const VeduDaviz::Classes& classes = run.classes;
  const bool equivalence = run.options.equivalenceClasses;
  auto at = [](const std::vector<int>& array, int i) { return array[static_cast<std::size_t>(i)]; };
  // Characters compare by their equivalence classes, as the DFA sees them.
  auto symbol = [&](int c) { return equivalence ? std::abs(at(classes.ec_of, c)) : c; };

  auto closure = [&](std::vector<int> stack) {
    std::vector<bool> seen(static_cast<std::size_t>(n.stateCount) + 1);
    std::vector<int> states;
    while (!stack.empty()) {
      const int s = stack.back();
      stack.pop_back();
      if (s == 0 || seen[static_cast<std::size_t>(s)]) continue;
      seen[static_cast<std::size_t>(s)] = true;
      states.push_back(s);
      if (at(n.sym, s) == VeduDaviz::kEpsilon) {
        stack.push_back(at(n.out1, s));
        stack.push_back(at(n.out2, s));
      }
    }
    return states;
  };
  auto matches = [&](int s, unsigned char c) {
    const int sym = at(n.sym, s);
    if (sym >= 0) return symbol(sym) == symbol(c);
    const VeduDaviz::CharClass& cls = classes.classes[static_cast<std::size_t>(-sym)];
    bool member = false;
    for (unsigned char m : VeduDaviz::class_members(run, -sym))
      member = member || (equivalence ? m == symbol(c) : m == c);
    return member != cls.negated;
  };

  std::vector<int> current = closure({start});
  for (unsigned char c : text) {
    std::vector<int> next;
    for (int s : current)
      if (at(n.sym, s) != VeduDaviz::kEpsilon && matches(s, c)) next.push_back(at(n.out1, s));
    current = closure(next);
  }
  std::set<int> accepted;
  for (int s : current)
    if (at(n.accept, s) != 0) accepted.insert(at(n.accept, s));
  return accepted;
}

std::set<int> rulesMatching(const Reading& reading, std::string_view text, const std::string& condition,
                            bool lineStart) {
  const VeduDaviz::Run& run = *reading.run;
  const int number = VeduDaviz::find_start_condition(run, condition);
  if (number == 0) return {};
  const VeduDaviz::StartCondition& sc = run.classes.startConditions[static_cast<std::size_t>(number)];
  std::set<int> rules = acceptedFrom(run, lineStart ? sc.bol_entry : sc.normal_entry, text);
  rules.erase(run.nfa.ruleCount);
  return rules;
}

}  // namespace reader_test
