// The data directories and the search for a data file in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_files.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using yarel::test::TempDir;
using yarel::test::writeFile;

TEST(DataDirectories, ProgramDirectoryThenInstalledDataRelativeToItThenTheConfiguredOne) {
  const std::string installed = yarel::InstalledDataDirectory();
  ASSERT_TRUE(fs::path(installed).is_absolute()) << installed;
  EXPECT_EQ(yarel::DataDirectoriesFor("/opt/y/bin"), (Strings{"/opt/y/bin", "/opt/y/share/yarel", installed}));
  // A directory that is not a full path would be looked up in the current directory.
  EXPECT_EQ(yarel::DataDirectoriesFor("bin"), Strings{installed});
  EXPECT_EQ(yarel::DataDirectoriesFor(""), Strings{installed});
}

TEST(DataDirectories, TheRunningProgramsComeFirst) {
  const Strings& directories = yarel::DataDirectories();
  ASSERT_FALSE(directories.empty());
  EXPECT_TRUE(fs::equivalent(directories.front(), fs::canonical("/proc/self/exe").parent_path()));
}

TEST(DataFiles, FirstExistingCopyInSearchOrder) {
  TempDir dir;
  const Strings directories = {(dir / "a").string(), (dir / "b").string(), (dir / "c").string()};
  for (const char* name : {"a", "b", "c"}) fs::create_directories(dir / name);
  writeFile(dir / "b" / "x.ske", "b");
  writeFile(dir / "c" / "x.ske", "c");
  EXPECT_EQ(yarel::FindDataFile("x.ske", directories), (dir / "b" / "x.ske").string());
  EXPECT_EQ(yarel::FindDataFile("y.ske", directories), "");

  // A chosen file that exists is kept; one that does not gives way to the data
  // directories; when they hold none either, the chosen name stays for the message.
  writeFile(dir / "chosen.ske", "");
  const std::string chosen = (dir / "chosen.ske").string();
  EXPECT_EQ(yarel::ExistingOrDataFile(chosen, "x.ske", directories), chosen);
  EXPECT_EQ(yarel::ExistingOrDataFile("/nowhere/x.ske", "x.ske", directories), (dir / "b" / "x.ske").string());
  EXPECT_EQ(yarel::ExistingOrDataFile("/nowhere/y.ske", "y.ske", directories), "/nowhere/y.ske");
}

TEST(DataFiles, NeverFromTheCurrentDirectory) {
  TempDir dir;
  yarel::test::CurrentDir cwd(dir.path());
  writeFile(dir / "x.ske", "");
  EXPECT_EQ(yarel::FindDataFile("x.ske", yarel::DataDirectoriesFor("")), "");
}

}  // namespace
