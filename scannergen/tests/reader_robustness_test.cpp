// A specification that uses every construct of the input language, cut at
// every byte and mutated in many places: each reading must end, either
// successfully or with a positioned message among its messages (under the
// sanitizer build, also without touching memory it must not).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reader_support.h"

namespace {

using reader_test::readSpecification;
using reader_test::Reading;

const std::string kEverything =
    "/* a comment */\n"
    "%{\n"
    "#include <stdio.h>\n"
    "int REJECTED; /* yymore */\n"
    "%}\n"
    "  int indented;\n"
    "# a hash line\n"
    "D\t[0-9]\n"
    "L\t[a-zA-Z_]\n"
    "%s A B\n"
    "%x C\n"
    "%used REJECT\n"
    "%unused yymore\n"
    "%p 3000\n"
    "%c\n"
    "%t\n"
    "1 aA\n"
    "2 \\0 b\n"
    "%t\n"
    "%%\n"
    "\tint prolog;\n"
    "{D}+\t{ return 1; }\n"
    "{L}({L}|{D})*/\"(\"\t|\n"
    "\"if\"$\treturn 2;\n"
    "<A,B>^[^a-c\\n]{2,3}\tREJECT;\n"
    "<C>x{0,2}y?z+\tyymore(); /* c */ \"s\";\n"
    "[-\\]a]|.\t{\n"
    "\t  if (c == '}') x = \"}\";\n"
    "\t}\n"
    "a{3}(b|cd){1,}\t%{ code\n"
    "%}\n"
    "<<EOF>>\treturn 0;\n"
    "<C><<EOF>>\t|\n"
    "\\x41\\101\\n\t;\n"
    "\tint between;\n"
    "%{\n"
    "int block;\n"
    "%}\n"
    "%%\n"
    "int main(void) { return 0; }\n";

// Reading ended well, or some message says where it went wrong.
::testing::AssertionResult endsWell(const std::string& spec) {
  const Reading r = readSpecification(spec);
  if (r.succeeded()) return ::testing::AssertionSuccess();
  for (const std::string& line : r.lines())
    if (line.rfind("\"x.l\", line ", 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no positioned message for\n"
                                       << spec << "\n" << testing::PrintToString(r.lines());
}

TEST(ReaderRobustness, TheWholeSpecificationReads) {
  const Reading r = readSpecification(kEverything);
  EXPECT_TRUE(r.succeeded()) << testing::PrintToString(r.lines());
}

TEST(ReaderRobustness, CutAtEveryByte) {
  for (std::size_t length = 0; length <= kEverything.size(); ++length)
    EXPECT_TRUE(endsWell(kEverything.substr(0, length)));
}

TEST(ReaderRobustness, SpecialCharactersEverywhere) {
  // Three of them at each position, taking turns.
  const std::string specials = "\n\"[]{}%<>\\(|/$^";
  for (std::size_t at = 0; at < kEverything.size(); ++at) {
    for (std::size_t k = 0; k < 3; ++k) {
      std::string spec = kEverything;
      spec[at] = specials[(at + 5 * k) % specials.size()];
      EXPECT_TRUE(endsWell(spec));
    }
  }
}

TEST(ReaderRobustness, RandomBytes) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> position(0, kEverything.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 400; ++round) {
    std::string spec = kEverything;
    for (int i = 0; i < 1 + round % 8; ++i) spec[position(random)] = static_cast<char>(byte(random));
    EXPECT_TRUE(endsWell(spec));
  }
}

TEST(ReaderRobustness, DeepAndLongInputs) {
  // Deep nesting, long classes and long lines end with their messages too.
  EXPECT_TRUE(endsWell("%%\n" + std::string(5000, '(') + "a\n"));
  EXPECT_TRUE(endsWell("%%\n" + std::string(5000, '"') + "\n"));
  EXPECT_TRUE(endsWell("%%\n[" + std::string(30000, 'a') + "]  x;\n"));
  EXPECT_TRUE(endsWell("%%\n{" + std::string(30000, 'a') + "}  x;\n"));
  EXPECT_TRUE(endsWell("%%\na{" + std::string(30000, '9') + "}  x;\n"));
  EXPECT_TRUE(endsWell(std::string(30000, 'a') + " x\n%%\n"));
  EXPECT_TRUE(endsWell("%%\n" + std::string(30000, '<') + "\n"));
}

}  // namespace
