// Environment references in skeleton paths, and the program directory behind YAREL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "environment.h"
#include "generator_options.h"
#include "testsupport.h"

namespace {

using yarel::ExpandEnvironmentReferences;
using yarel::test::ScopedEnv;

TEST(ExpandEnvironmentReferences, ExpandsEveryFormOfReference) {
  ScopedEnv yarel("YAREL", "/opt/y");
  ScopedEnv other("YAREL_OTHER_1", "v");
  ScopedEnv missing("NOSUCHVAR", nullptr);
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"$(YAREL)/zededod.ske", "/opt/y/zededod.ske"},
      {"$YAREL/zededod.ske", "/opt/y/zededod.ske"},
      {"$( YAREL )", "/opt/y"},
      {"$(\tYA REL\t)x", "/opt/yx"},  // blanks and tabs inside a name are skipped
      {"$(NOSUCHVAR)x", "x"},
      {"$(YAREL", "/opt/y"},            // no closing parenthesis
      {"$(YAREL.ske", "/opt/y.ske"},    // the character after the name is text again
      {"$YAREL)", "/opt/y)"},           // ")" is consumed only after "$("
      {"$$(YAREL)", "/opt/y"},          // no escape: the first "$" has an empty name
      {"$", ""},
      {"$()", ""},
      {"a$", "a"},
      {"$(YAREL_OTHER_1)$YAREL", "v/opt/y"},
      {"$YAREL_OTHER_1$(YAREL)", "v/opt/y"},
      {"plain text, no reference", "plain text, no reference"},
      {"", ""},
      {"C:\\$(YAREL)\\x", "C:\\/opt/y\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentReferences(c.text), c.expected) << c.text;
}

TEST(ExpandEnvironmentReferences, NeverCutsALongResultShort) {
  // A buffer of 255 characters would cut this into a different, wrong path.
  const std::string deep = "/" + std::string(300, 'd');
  ScopedEnv yarel("YAREL", deep.c_str());
  const std::string text = "$(YAREL)/" + std::string(300, 'f') + "/zededod.ske";
  EXPECT_EQ(ExpandEnvironmentReferences(text), deep + "/" + std::string(300, 'f') + "/zededod.ske");
}

TEST(ExpandEnvironmentReferences, DefaultSkeletonsLieBesideTheProgram) {
  ScopedEnv yarel("YAREL", "/opt/y");
  const yarel::GeneratorOptions defaults;
  EXPECT_EQ(defaults.ZedEdodSkelton, "$(YAREL)/zededod.ske");
  EXPECT_EQ(ExpandEnvironmentReferences(defaults.ZedEdodSkelton), "/opt/y/zededod.ske");
  EXPECT_EQ(ExpandEnvironmentReferences(defaults.VavOdidoSimple), "/opt/y/vavodido.sim");
  EXPECT_EQ(ExpandEnvironmentReferences(defaults.VavOdidoHairy), "/opt/y/vavodido.hai");
}

// An installed program keeps its data apart from itself: a path through YAREL that
// names no file is tried in the data directories.
TEST(EnvironmentReferences, DataPathsThroughYarelReachTheDataDirectories) {
  yarel::test::TempDir dir;
  const std::string program = (dir / "bin").string();
  const std::string data = (dir / "share").string();
  for (const char* name : {"bin", "share"}) std::filesystem::create_directories(dir / name);
  yarel::test::writeFile(dir / "share" / "zededod.ske", "");
  yarel::test::writeFile(dir / "mine.ske", "");
  ScopedEnv yarel("YAREL", program.c_str());
  ScopedEnv mine("MINE", dir.path().c_str());
  const std::vector<std::string> directories = {program, data};
  EXPECT_EQ(yarel::ExpandDataPath("$(YAREL)/zededod.ske", directories), data + "/zededod.ske");
  EXPECT_EQ(yarel::ExpandDataPath("$YAREL/zededod.ske", directories), data + "/zededod.ske");
  // An existing file is taken as it is; a path not through YAREL is never redirected;
  // a file found nowhere keeps the plain expansion for the generator's message.
  yarel::test::writeFile(dir / "bin" / "zededod.ske", "");
  EXPECT_EQ(yarel::ExpandDataPath("$(YAREL)/zededod.ske", directories), program + "/zededod.ske");
  EXPECT_EQ(yarel::ExpandDataPath("$(MINE)/zededod.ske", directories), dir.path().string() + "/zededod.ske");
  EXPECT_EQ(yarel::ExpandDataPath("$(MINE)/mine.ske", directories), dir.path().string() + "/mine.ske");
  EXPECT_EQ(yarel::ExpandDataPath("$(YAREL)/none.ske", directories), program + "/none.ske");
}

TEST(ProgramDirectory, DropsTheFileNameAndTheTrailingSeparator) {
  EXPECT_EQ(yarel::ProgramDirectoryOf("/usr/local/bin/yarelc"), "/usr/local/bin");
  EXPECT_EQ(yarel::ProgramDirectoryOf("/usr//bin//yarelc"), "/usr//bin");
  EXPECT_EQ(yarel::ProgramDirectoryOf("/yarelc"), "/");  // a root keeps its separator
  EXPECT_EQ(yarel::ProgramDirectoryOf("yarelc"), "");
}

TEST(ProgramDirectory, YarelNamesTheDirectoryOfTheRunningProgram) {
  ScopedEnv restore("YAREL", "unset before");
  const std::string directory = yarel::SetProgramDirectoryVariable("ignored-when-the-system-knows");
  const char* value = std::getenv("YAREL");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(directory, value);
  // This test program runs from the directory the system reports for itself.
  EXPECT_TRUE(std::filesystem::equivalent(value, std::filesystem::canonical("/proc/self/exe").parent_path()));
}

}  // namespace
