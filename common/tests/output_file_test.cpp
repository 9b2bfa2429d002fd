// Output files: nothing replaces a target until it is committed whole, and nothing
// but the writer's own temporary file is ever removed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "output_file.h"
#include "testsupport.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;
using yarel::OutputFile;
using yarel::test::readFile;
using yarel::test::TempDir;
using yarel::test::writeFile;
using Names = std::vector<std::string>;

// Every entry of a directory, hidden ones included.
Names entries(const fs::path& dir) {
  // Iteration order is unspecified, so the names are sorted to make comparison with a fixed list
  // reliable.
  Names names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned modeOf(const fs::path& path) {
  struct stat info;
  // A path that cannot be examined yields 0, which matches none of the modes expected here. The
  // mask drops the file type bits and keeps the permission bits.
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(OutputFile, ReplacesTheTargetOnlyWhenCommitted) {
  TempDir dir;
  writeFile(dir / "out.c", "old\n");
  {
    // This writer leaves its scope without a commit, so its destructor has to remove the temporary
    // file.
    OutputFile file((dir / "out.c").string());
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_TRUE(file.write("new\n"));
    EXPECT_EQ(readFile(dir / "out.c"), "old\n") << "written beside the target";
    // The two entries are out.c and the hidden temporary file, which exists from construction on.
    EXPECT_EQ(entries(dir.path()).size(), 2u);
  }
  EXPECT_EQ(readFile(dir / "out.c"), "old\n");
  EXPECT_EQ(entries(dir.path()), Names{"out.c"}) << "the temporary file goes with its writer";

  OutputFile file((dir / "out.c").string());
  file.write("new\n");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_TRUE(file.commit()) << "a second commit changes nothing";
  EXPECT_EQ(readFile(dir / "out.c"), "new\n");
  EXPECT_EQ(entries(dir.path()), Names{"out.c"});

  // Nothing is written here: the constructor already created an empty temporary file, and commit()
  // renames that into place.
  OutputFile fresh((dir / "new.c").string());
  ASSERT_TRUE(fresh.commit());
  EXPECT_EQ(readFile(dir / "new.c"), "");
}

TEST(OutputFile, LinksAreWrittenThroughAndStayLinks) {
  TempDir dir;
  fs::create_directories(dir / "real");
  writeFile(dir / "real" / "target.c", "old\n");
  fs::create_symlink("real/target.c", dir / "first.c");  // relative to the link's directory
  fs::create_symlink(dir / "first.c", dir / "second.c");  // a chain, absolute
  OutputFile file((dir / "second.c").string());
  // FollowLinks goes from second.c to first.c by its absolute text, then puts the directory of
  // first.c before "real/target.c".
  EXPECT_EQ(file.target(), (dir / "real/target.c").string());
  file.write("new\n");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_TRUE(fs::is_symlink(dir / "first.c"));
  EXPECT_TRUE(fs::is_symlink(dir / "second.c"));
  EXPECT_EQ(readFile(dir / "real" / "target.c"), "new\n");
  // The temporary file is made beside the final target, not beside the link, so leftovers would
  // show up in this directory.
  EXPECT_EQ(entries(dir / "real"), Names{"target.c"});

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink("real/later.c", dir / "dangling.c");
  // Following stops at real/later.c because lstat fails there, and that path becomes the target.
  OutputFile later((dir / "dangling.c").string());
  ASSERT_TRUE(later.commit());
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.c"));
  EXPECT_TRUE(fs::is_regular_file(dir / "real" / "later.c"));

  // A link to itself never reaches an end. FollowLinks gives up after its bounded number of hops
  // and returns an empty path, so the constructor stops before creating anything.
  fs::create_symlink("loop.c", dir / "loop.c");
  OutputFile loop((dir / "loop.c").string());
  EXPECT_FALSE(loop.ok());
}

TEST(OutputFile, ReplacementKeepsTheModeOfTheFile) {
  TempDir dir;
  writeFile(dir / "script", "old\n");
  // The bits are 0700 | 0040 = 0740. Group read without write and an executable owner differ from
  // what creation with 0666 could give, so the mode must have been copied from the old file.
  fs::permissions(dir / "script", fs::perms::owner_all | fs::perms::group_read);
  OutputFile file((dir / "script").string());
  file.write("new\n");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(modeOf(dir / "script"), 0740u);

  // A new file gets the mode any new file gets.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  OutputFile fresh((dir / "fresh").string());
  ASSERT_TRUE(fresh.commit());
  // With a umask of 022, for example, this expects 0666 & ~022 = 0644.
  EXPECT_EQ(modeOf(dir / "fresh"), 0666u & ~mask);
}

TEST(OutputFile, DevicesAreWrittenAsTheyAreAndNeverRemoved) {
  {
    // For a device no temporary name is set, so commit() closes the descriptor and skips the
    // rename, and the destructor has nothing to unlink.
    OutputFile null("/dev/null");
    ASSERT_TRUE(null.ok()) << null.error();
    EXPECT_TRUE(null.write("text"));
    EXPECT_TRUE(null.commit());
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Not every system has /dev/full, a device that refuses each write for lack of space.
  if (fs::is_character_file("/dev/full")) {
    {
      OutputFile full("/dev/full");
      // The result is ignored on purpose: the failure is remembered, and commit() must still
      // report it with the text of the first error.
      full.write("text");
      EXPECT_FALSE(full.commit());
      EXPECT_EQ(full.error(), "No space left on device");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  TempDir dir;
  OutputFile directory(dir.path().string());
  EXPECT_FALSE(directory.ok());
  EXPECT_EQ(directory.error(), "Is a directory");
}

TEST(OutputFile, WriteErrorLeavesTheOldFile) {
  TempDir dir;
  writeFile(dir / "big.c", "old\n");
  const int status = yarel::test::runInChild(
      [&] {
        yarel::TextFile file(yarel::TextFile::Kind::kCreate, (dir / "big.c").string());
        // 100000 bytes exceed the 65536 byte buffer limit of TextFile, so this write goes to the
        // OutputFile at once instead of waiting for close().
        file.write(std::string(100000, 'x'));
        // The exit status tells the outcomes apart: 1 for a commit that succeeded, 2 for a failure
        // with another message, 0 for the expected one.
        if (file.commit()) return 1;
        return file.error() == "File too large" ? 0 : 2;
      },
      4096);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir / "big.c"), "old\n");
  EXPECT_EQ(entries(dir.path()), Names{"big.c"});
}

TEST(OutputFile, PermissionsAreRespected) {
  // The superuser bypasses permission bits, so the check needs an ordinary user to mean anything.
  const auto user = yarel::test::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged user to check permissions as";
  TempDir dir;
  writeFile(dir / "locked.c", "old\n");
  fs::create_directories(dir / "closed");
  writeFile(dir / "closed" / "inside.c", "old\n");
  yarel::test::giveTo(*user, dir.path());
  fs::permissions(dir / "locked.c", fs::perms::owner_read);
  fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir / "closed" / "inside.c", fs::perms::owner_read | fs::perms::owner_write);

  // A write-protected file is not replaced, although its directory would allow it;
  // a writable file in a directory that takes no new file cannot be replaced either.
  const int status = yarel::test::runAsUser(*user, [&] {
    OutputFile locked((dir / "locked.c").string());
    // The file itself passes the write check; creating the temporary file in its directory is what
    // fails. That error is not EEXIST, so no other name is tried.
    OutputFile inside((dir / "closed" / "inside.c").string());
    // Each condition has its own bit, so a nonzero status shows what went wrong. If locked.c
    // opened, its error would be empty too, giving 1 | 2 = 3.
    return (locked.ok() ? 1 : 0) | (locked.error() == "Permission denied" ? 0 : 2) | (inside.ok() ? 4 : 0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir / "locked.c"), "old\n");
  EXPECT_EQ(readFile(dir / "closed" / "inside.c"), "old\n");
  EXPECT_EQ(entries(dir / "closed"), Names{"inside.c"});
}

TEST(SameFile, ComparesFilesNotSpellings) {
  TempDir dir;
  writeFile(dir / "a.y", "x");
  // Both files hold the same text, so the comparison below fails if contents rather than files are
  // compared.
  writeFile(dir / "b.y", "x");
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "a.y", dir / "link.y");
  // A hard link is no symbolic link to follow and has a path of its own; only fs::equivalent on
  // the existing files can match it.
  fs::create_hard_link(dir / "a.y", dir / "sub" / "hard.y");
  const auto name = [&](const char* relative) { return (dir / relative).string(); };
  EXPECT_TRUE(yarel::SameFile(name("a.y"), name("sub/../a.y")));
  EXPECT_TRUE(yarel::SameFile(name("a.y"), name("link.y")));
  EXPECT_TRUE(yarel::SameFile(name("a.y"), name("sub/hard.y")));
  EXPECT_FALSE(yarel::SameFile(name("a.y"), name("b.y")));
  // Files that do not exist yet: the same path, also through a link to it.
  fs::create_symlink("future.c", dir / "to-future.c");
  // Neither file exists, so the absolute paths are compared after "sub/.." has been folded away.
  EXPECT_TRUE(yarel::SameFile(name("future.c"), name("sub/../future.c")));
  EXPECT_TRUE(yarel::SameFile(name("future.c"), name("to-future.c")));
  EXPECT_FALSE(yarel::SameFile(name("future.c"), name("future.h")));
  // One exists and the other does not, which settles the answer before paths are compared.
  EXPECT_FALSE(yarel::SameFile(name("future.c"), name("a.y")));
}

}  // namespace
