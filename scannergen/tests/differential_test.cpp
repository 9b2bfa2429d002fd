// Random specifications and inputs, scanned by the generated scanner in every
// table mode, in direct code, and by a small reference matcher written here: all must agree.
//
// The reference matches the way a generated scanner must: at each position the
// longest match of any rule wins, the earliest rule among equally long ones, and
// where no rule matches, the default rule echoes one character.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "scanner_support.h"

namespace {

using namespace scanner_test;
using yarel::test::TempDir;

// ---------------------------------------------------------------------------
// Patterns

struct Node {
  enum Kind { kChar, kClass, kAny, kConcat, kAlt, kStar, kPlus, kOpt, kRepeat } kind;
  char c = 0;
  std::set<char> members;  // kClass
  bool negated = false;
  // kClass written in the present-day forms ([[:alpha:]], [ab]{-}[b]): its text;
  // `members` are then the characters of the inputs that it matches.
  std::string classText;
  std::unique_ptr<Node> left, right;
  int low = 0, high = 0;  // kRepeat
};

using NodePtr = std::unique_ptr<Node>;

// The characters of the inputs; patterns may also name characters that never occur.
constexpr char kAlphabet[] = {'a', 'b', 'c', 'd', '\n'};
// The inputs of the present-day specifications: one character of each kind the
// named classes tell apart.
constexpr char kPresentDayAlphabet[] = {'a', 'B', '1', ' ', '!', '\n'};

// The named classes in the C locale's sense, for the characters of the inputs.
bool inNamedClass(const std::string& name, char c) {
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
  const bool graph = c > ' ' && c < 127;
  if (name == "alpha") return upper || lower;
  if (name == "digit") return digit;
  if (name == "alnum") return upper || lower || digit;
  if (name == "upper") return upper;
  if (name == "lower") return lower;
  if (name == "space") return c == ' ' || c == '\n';
  if (name == "blank") return c == ' ';
  if (name == "punct") return graph && !upper && !lower && !digit;
  if (name == "print") return graph || c == ' ';
  if (name == "graph") return graph;
  if (name == "cntrl") return c == '\n';
  if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

class Generator {
 public:
  explicit Generator(unsigned seed, bool presentDay = false) : random_(seed), presentDay_(presentDay) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  NodePtr pattern(int depth) {
    auto node = std::make_unique<Node>();
    const int choice = depth <= 0 ? below(3) : below(10);
    switch (choice) {
      case 0:
        node->kind = Node::kChar;
        node->c = presentDay_ ? "aB1!e"[below(5)] : "abcde"[below(5)];
        break;
      case 1:
        if (presentDay_) {
          presentDayClass(*node);
          break;
        }
        node->kind = Node::kClass;
        node->negated = below(4) == 0;
        for (int i = 0, n = 1 + below(3); i < n; ++i) node->members.insert("abcd\n"[below(5)]);
        break;
      case 2:
        node->kind = below(3) == 0 ? Node::kAny : Node::kChar;
        node->c = presentDay_ ? "aB1!"[below(4)] : "abcd"[below(4)];
        break;
      case 3:
      case 4:
      case 5:
        node->kind = Node::kConcat;
        node->left = pattern(depth - 1);
        node->right = pattern(depth - 1);
        break;
      case 6:
        node->kind = Node::kAlt;
        node->left = pattern(depth - 1);
        node->right = pattern(depth - 1);
        break;
      case 7:
        node->kind = below(2) == 0 ? Node::kStar : Node::kPlus;
        node->left = pattern(depth - 1);
        break;
      case 8:
        node->kind = Node::kOpt;
        node->left = pattern(depth - 1);
        break;
      default:
        node->kind = Node::kRepeat;
        node->low = 1 + below(2);
        node->high = node->low + below(3);
        node->left = pattern(depth - 1);
        break;
    }
    return node;
  }

  std::string input(int length) {
    std::string text;
    for (int i = 0; i < length; ++i)
      text.push_back(presentDay_ ? kPresentDayAlphabet[below(sizeof kPresentDayAlphabet)]
                                 : kAlphabet[below(sizeof kAlphabet)]);
    return text;
  }

 private:
  // A bracket class with named classes, or two joined by {-} or {+}.
  void presentDayClass(Node& node) {
    static const char* const kNames[] = {"alpha", "digit", "alnum", "upper", "lower", "space",
                                         "blank", "punct", "print", "graph", "cntrl", "xdigit"};
    node.kind = Node::kClass;
    const auto bracket = [&](std::set<char>& members) {
      const bool negated = below(4) == 0;
      std::string text = negated ? "[^" : "[";
      std::set<char> in;
      for (int i = 0, n = 1 + below(2); i < n; ++i) {
        if (below(3) == 0) {
          const char c = "aB1!"[below(4)];
          text += c;
          in.insert(c);
        } else {
          const std::string name = kNames[below(12)];
          text += "[:" + name + ":]";
          for (char c : kPresentDayAlphabet)
            if (inNamedClass(name, c)) in.insert(c);
        }
      }
      members.clear();
      for (char c : kPresentDayAlphabet)
        if ((in.count(c) != 0) != negated) members.insert(c);
      return text + "]";
    };
    node.classText = bracket(node.members);
    for (int operations = below(3); operations > 0; --operations) {
      std::set<char> other;
      const bool difference = below(2) == 0;
      node.classText += (difference ? "{-}" : "{+}") + bracket(other);
      std::set<char> result;
      for (char c : kPresentDayAlphabet)
        if (difference ? node.members.count(c) && !other.count(c) : node.members.count(c) || other.count(c))
          result.insert(c);
      node.members = result;
    }
  }

  std::mt19937 random_;
  bool presentDay_;
};

std::string charText(char c) {
  if (c == '\n') return "\\n";
  if (c == ' ') return "\\ ";
  return std::string(1, c);
}

std::string text(const Node& n) {
  switch (n.kind) {
    case Node::kChar: return charText(n.c);
    case Node::kAny: return ".";
    case Node::kClass: {
      if (!n.classText.empty()) return n.classText;
      std::string t = n.negated ? "[^" : "[";
      for (char c : n.members) t += charText(c);
      return t + "]";
    }
    case Node::kConcat: return "(" + text(*n.left) + text(*n.right) + ")";
    case Node::kAlt: return "(" + text(*n.left) + "|" + text(*n.right) + ")";
    case Node::kStar: return "(" + text(*n.left) + ")*";
    case Node::kPlus: return "(" + text(*n.left) + ")+";
    case Node::kOpt: return "(" + text(*n.left) + ")?";
    case Node::kRepeat:
      return "(" + text(*n.left) + "){" + std::to_string(n.low) + "," + std::to_string(n.high) + "}";
  }
  return "";
}

// The end positions of the matches of `n` that start at `start`.
std::set<int> ends(const Node& n, const std::string& s, int start) {
  std::set<int> result;
  const auto single = [&](bool ok) {
    if (start < static_cast<int>(s.size()) && ok) result.insert(start + 1);
  };
  const auto from = [&](const Node& m, const std::set<int>& starts) {
    std::set<int> out;
    for (int p : starts)
      for (int e : ends(m, s, p)) out.insert(e);
    return out;
  };
  switch (n.kind) {
    case Node::kChar: single(start < static_cast<int>(s.size()) && s[start] == n.c); break;
    case Node::kAny: single(start < static_cast<int>(s.size()) && s[start] != '\n'); break;
    case Node::kClass:
      single(start < static_cast<int>(s.size()) && (n.members.count(s[start]) != 0) != n.negated);
      break;
    case Node::kConcat: result = from(*n.right, ends(*n.left, s, start)); break;
    case Node::kAlt: {
      result = ends(*n.left, s, start);
      for (int e : ends(*n.right, s, start)) result.insert(e);
      break;
    }
    case Node::kStar:
    case Node::kPlus:
    case Node::kOpt: {
      std::set<int> reached = ends(*n.left, s, start);
      if (n.kind != Node::kOpt) {
        // Repeat until no new end position appears.
        std::set<int> frontier = reached;
        while (!frontier.empty()) {
          std::set<int> next;
          for (int e : from(*n.left, frontier))
            if (reached.insert(e).second) next.insert(e);
          frontier = next;
        }
      }
      result = reached;
      if (n.kind != Node::kPlus) result.insert(start);
      break;
    }
    case Node::kRepeat: {
      std::set<int> current = {start};
      for (int i = 1; i <= n.high; ++i) {
        current = from(*n.left, current);
        if (i >= n.low) result.insert(current.begin(), current.end());
      }
      break;
    }
  }
  return result;
}

// What the scanner prints with `rules` active (null: a rule of another start
// condition; each prints its number, counted from 1, and its text).
std::string reference(const std::vector<const Node*>& rules, const std::string& input) {
  std::string out;
  int position = 0;
  while (position < static_cast<int>(input.size())) {
    int best = 0, bestRule = 0;
    for (std::size_t r = 0; r < rules.size(); ++r) {
      if (!rules[r]) continue;
      const std::set<int> e = ends(*rules[r], input, position);
      if (e.empty()) continue;
      const int length = *e.rbegin() - position;
      if (length > best) {
        best = length;
        bestRule = static_cast<int>(r) + 1;
      }
    }
    if (best == 0) {
      out += input[position];  // the default rule
      ++position;
      continue;
    }
    out += std::to_string(bestRule) + ":" + input.substr(position, best) + "|";
    position += best;
  }
  return out;
}

// ---------------------------------------------------------------------------

struct Mode {
  const char* option;
  const char* extra;
  // Direct code split into functions of this many states (0: the default).
  int statesPerPart;
};
const Mode kModes[] = {{"-Cem", "", 0}, {"-Cm", "", 0},  {"-Ce", "", 0},  {"-C", "", 0},
                       {"-Cfe", "", 0}, {"-Cf", "", 0},  {"-CF", "", 0},  {"-CFe", "", 0},
                       {"-Cem", "-I", 0}, {"-Cd", "", 0}, {"-Cd", "-I", 0}, {"-Cd", "", 2}};

// Generates, compiles and runs the scanner of `specText` in every mode (with
// `extra` added to each mode's options when given).
void expectEveryMode(const std::string& specText, const std::string& input, const std::string& expected,
                     const char* extra = "") {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(std::string(mode.option) + " " + mode.extra + " " + extra +
                 (mode.statesPerPart ? " in parts of " + std::to_string(mode.statesPerPart) + " states" : ""));
    TempDir dir;
    std::vector<std::string> options = {mode.option};
    if (*mode.extra) options.push_back(mode.extra);
    if (*extra) options.push_back(extra);
    ScannerGeneratorLimits limits;
    if (mode.statesPerPart) limits.directStatesPerPart = mode.statesPerPart;
    const Generation generated = generate(dir.path(), "scan", specText, options, limits);
    ASSERT_EQ(generated.exitCode, 0) << testing::PrintToString(generated.messages);
    ASSERT_EQ(compile(dir.path(), "scan", Language::kC), "");
    EXPECT_EQ(run(dir.path(), "scan_c", input), expected);
  }
}

class DifferentialTest : public testing::TestWithParam<unsigned> {};

TEST_P(DifferentialTest, EveryModeAgreesWithTheReference) {
  Generator generator(GetParam());
  std::vector<NodePtr> rules;
  std::string specText = "%{\n#include <stdio.h>\n%}\n%%\n";
  const int ruleCount = 2 + generator.below(6);
  for (int r = 1; r <= ruleCount; ++r) {
    rules.push_back(generator.pattern(1 + generator.below(4)));
    specText += text(*rules.back()) + "\tprintf(\"" + std::to_string(r) + ":%s|\", yytext);\n";
  }
  specText += "%%\nint main(void) { while (yylex() != 0) { } return 0; }\n";
  std::string input;
  for (int i = 0; i < 6; ++i) input += generator.input(generator.below(40)) + "\n";
  std::vector<const Node*> active;
  for (const NodePtr& rule : rules) active.push_back(rule.get());
  const std::string expected = reference(active, input);
  SCOPED_TRACE(specText);
  expectEveryMode(specText, input, expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialTest, testing::Range(1u, 13u));

// Present-day specifications: rules of the start conditions INITIAL, S
// (inclusive) and X (exclusive), given by prefixes (<*> too) and by scopes
// that nest, with indented rules and comments inside them, and bracket classes
// with named classes and the operators {-} and {+}. The scanner scans the input
// once in each start condition.
class PresentDayDifferentialTest : public testing::TestWithParam<unsigned> {};

using Conditions = std::set<int>;  // 0 INITIAL, 1 S, 2 X

struct ScopedSpec {
  Generator& generator;
  std::string text;
  std::vector<NodePtr> rules;
  std::vector<Conditions> conditions;  // per rule

  // A prefix and the conditions it names.
  std::pair<std::string, Conditions> prefix() {
    switch (generator.below(5)) {
      case 0: return {"<S>", {1}};
      case 1: return {"<X>", {2}};
      case 2: return {"<*>", {0, 1, 2}};
      case 3: return {"<S,X>", {1, 2}};
      default: return {"<INITIAL,X>", {0, 2}};
    }
  }

  void rule(const std::string& indent, const Conditions& inherited, bool scoped) {
    Conditions conditions = scoped ? inherited : Conditions{0, 1};
    std::string own;
    if (generator.below(3) == 0) {
      auto [prefixText, named] = prefix();
      own = prefixText;
      if (scoped)
        conditions.insert(named.begin(), named.end());
      else
        conditions = named;
    }
    rules.push_back(generator.pattern(1 + generator.below(3)));
    this->conditions.push_back(conditions);
    text += indent + own + ::text(*rules.back()) + "\tprintf(\"" + std::to_string(rules.size()) + ":%s|\", yytext);\n";
  }

  void scope(const std::string& indent, const Conditions& inherited, int depth) {
    auto [prefixText, named] = prefix();
    Conditions conditions = inherited;
    conditions.insert(named.begin(), named.end());
    text += indent + prefixText + "{\n";
    const std::string inner = indent + (generator.below(2) == 0 ? "    " : "\t");
    for (int i = 0, n = 1 + generator.below(3); i < n; ++i) {
      if (generator.below(5) == 0) text += inner + "/* rules of " + prefixText + " */\n";
      if (depth < 2 && generator.below(4) == 0)
        scope(inner, conditions, depth + 1);
      else
        rule(inner, conditions, true);
    }
    text += indent + "}\n";
  }
};

TEST_P(PresentDayDifferentialTest, EveryModeAgreesWithTheReference) {
  Generator generator(GetParam(), true);
  ScopedSpec spec{generator, {}, {}, {}};
  spec.text =
      "%top{\n#include <stdio.h>\n}\n%option noyywrap\n%s S\n%x X\n%{\nstatic int want;\n%}\n%%\n"
      "\tBEGIN(want);\n";
  for (int i = 0, n = 3 + generator.below(4); i < n; ++i) {
    if (generator.below(2) == 0)
      spec.scope("", {}, 0);
    else
      spec.rule("", {}, false);
  }
  spec.text +=
      "%%\nint main(void) {\n"
      "  static char text[4096];\n"
      "  const size_t n = fread(text, 1, sizeof text - 1, stdin);\n"
      "  const int conditions[3] = { INITIAL, S, X };\n"
      "  int i;\n"
      "  text[n] = 0;\n"
      "  for (i = 0; i < 3; ++i) {\n"
      "    YY_BUFFER_STATE buffer = yy_scan_string(text);\n"
      "    printf(\"#%d:\", i);\n"
      "    want = conditions[i];\n"
      "    while (yylex() != 0) { }\n"
      "    yy_delete_buffer(buffer);\n"
      "  }\n"
      "  return 0;\n"
      "}\n";
  std::string input;
  for (int i = 0; i < 4; ++i) input += generator.input(generator.below(30)) + "\n";
  std::string expected;
  for (int condition = 0; condition < 3; ++condition) {
    std::vector<const Node*> active;
    for (std::size_t r = 0; r < spec.rules.size(); ++r)
      active.push_back(spec.conditions[r].count(condition) ? spec.rules[r].get() : nullptr);
    expected += "#" + std::to_string(condition) + ":" + reference(active, input);
  }
  SCOPED_TRACE(spec.text);
  expectEveryMode(spec.text, input, expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PresentDayDifferentialTest, testing::Range(1u, 5u));

// Specifications that once gave a wrong scanner in some modes, with the output
// every mode must give.
struct FixedCase {
  std::string name;
  std::string spec;
  std::string input;
  std::string expected;
  std::string option;  // added to every mode's options
};

void PrintTo(const FixedCase& fixed, std::ostream* out) { *out << fixed.name; }

const char kNulInput[] = "a\0 b\0\0 c\0 d a\0\0\n";
const char kNulOutput[] = "<a0> <b0:3> <c>\0 <d> <a0>\0\n";

const std::vector<FixedCase> kFixedCases = {
    // Without equivalence classes the upper-case entries of a row are copied
    // from the lower-case ones; a state counted before the copy with its one
    // transition (on `b`) lost that transition to the copied `B`.
    {"CaseInsensitiveTwoLetters",
     "%{\n#include <stdio.h>\n%}\n%%\nab\tprintf(\"<%s>\", yytext);\n%%\n"
     "int main(void) { while (yylex()) ; return 0; }\n",
     "ab AB aB Ab\n", "<ab> <AB> <aB> <Ab>\n", "-i"},
    // Text kept by yymore() at the end of the input is dropped, and the
    // end-of-file action runs: no empty match with the kept text, no endless
    // loop, no "no action found".
    {"YymoreThenAnEmptyMatchAtTheEnd",
     "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\nx*\tprintf(\"<x*:%s>\", yytext);\n%%\n"
     "int main(void) { while (yylex()) ; puts(\"END\"); return 0; }\n",
     "b", "END\n", ""},
    {"YymoreInBothRulesAtTheEnd",
     "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\nx*\t{ printf(\"<x*:%s>\", yytext); yymore(); }\n%%\n"
     "int main(void) { while (yylex()) ; puts(\"END\"); return 0; }\n",
     "b", "END\n", ""},
    {"YymoreAloneAtTheEnd",
     "%{\n#include <stdio.h>\n%}\n%%\nb\tyymore();\n%%\n"
     "int main(void) { while (yylex()) ; puts(\"END\"); return 0; }\n",
     "b", "END\n", ""},
    // Matches that end on a NUL, which the scanner steps over through the NUL
    // table: the state before the NUL is remembered, and a state reached on a
    // NUL that has no transitions of its own, or only one on NUL, is no jam
    // (an interactive scanner stops its matching loop on such a state).
    // Reads of a few bytes split tokens and backing up across refills; the
    // program's own buffer sizes stand in every mode (direct code has larger
    // defaults of its own, which must not redefine them).
    {"TokensAcrossSmallReads",
     "%{\n#include <stdio.h>\n#define YY_BUF_SIZE 64\n#define YY_READ_BUF_SIZE 7\n%}\n%%\n"
     "[a-z]+\tprintf(\"<%s>\", yytext);\n[0-9]+\\.[0-9]+\tprintf(\"[%s]\", yytext);\n"
     "[0-9]+\tprintf(\"(%s)\", yytext);\n%%\nint main(void) { while (yylex()) ; return 0; }\n",
     "abcdefghijklmnopqrstuvwxyz 12345.678 99.x " + std::string(150, 'q') + " 1234567.\n",
     "<abcdefghijklmnopqrstuvwxyz> [12345.678] (99).<x> <" + std::string(150, 'q') + "> (1234567).\n", ""},
    // Each rule of a '|' chain gives its own match: the fixed trailing
    // context of a later rule (the line end of `x$`) is not taken from the
    // match of an earlier one that falls through to its case. Taken, `abc`
    // lost its `c`, and the `c"` left became an empty match without end
    // (the program stops after 100 tokens).
    {"TrailingContextInAPipeChain",
     "%{\n#include <stdio.h>\n%}\n%%\n"
     "[a-z]+/\\\"\t|\n\"->\"$\t{ printf(\"[%s]\", yytext); return 1; }\n"
     "[0-9]+\t|\nx$\t{ printf(\"(%s)\", yytext); return 1; }\n"
     ".|\\n\t{ ECHO; return 1; }\n%%\n"
     "int main(void) { int n = 0; while (yylex() && ++n < 100) ; return 0; }\n",
     "abc\" ->\n123 x\nab\"->\n", "[abc]\" [->]\n(123) (x)\n[ab]\"[->]\n", ""},
    // '<' inside a pattern is a character: only where a rule begins does it
    // open a start-condition prefix.
    {"LessThanInsidePatterns",
     "%{\n#include <stdio.h>\n%}\n%%\na<b\tprintf(\"[1]\");\n\"#\"<.*\tprintf(\"[2:%s]\", yytext);\n"
     "x<=y|y>=x\tprintf(\"[3:%s]\", yytext);\n%%\nint main(void) { while (yylex()) ; return 0; }\n",
     "a<b x<=y y>=x a< #<a<b\n", "[1] [3:x<=y] [3:y>=x] a< [2:#<a<b]\n", ""},
    {"MatchesEndingOnANul",
     "%{\n#include <stdio.h>\n%}\n%%\na\\0\tprintf(\"<a0>\");\nb\\0+\tprintf(\"<b0:%d>\", yyleng);\n"
     "[a-z]+\tprintf(\"<%s>\", yytext);\n%%\nint main(void) { while (yylex()) ; return 0; }\n",
     std::string(kNulInput, sizeof kNulInput - 1), std::string(kNulOutput, sizeof kNulOutput - 1), ""},
};

class FixedDifferentialTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedDifferentialTest, EveryModeGivesTheExpectedOutput) {
  const FixedCase& fixed = GetParam();
  SCOPED_TRACE(fixed.spec);
  expectEveryMode(fixed.spec, fixed.input, fixed.expected, fixed.option.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedDifferentialTest, testing::ValuesIn(kFixedCases),
                         [](const testing::TestParamInfo<FixedCase>& info) { return info.param.name; });

}  // namespace
