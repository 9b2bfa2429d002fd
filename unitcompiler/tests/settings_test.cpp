// Option settings: defaults, Load and Save through the per-user store, the reset,
// the store's file, and single options set from text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "generator_options.h"
#include "job_arguments.h"
#include "settings_store.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;
using yarel::FileSettingsStore;
using yarel::GeneratorOptions;
using yarel::test::readFile;
using yarel::test::ScopedEnv;
using yarel::test::TempDir;
using yarel::test::writeFile;

// Every value of a complete stored key, in stored order, all different from the defaults.
const char* const kCompleteKey[] = {
    "ZedEdodBacktrack=dword:1",
    "ZedEdodTraceDisplay=dword:1",
    "ZedEdodIdentUpperLower=dword:1",
    "VeduDavizfaced=dword:1",
    "ZedEdodNoLinePrepMacro=dword:1",
    "ZedEdod8Bits=dword:1",
    "ZedEdodOptimized=dword:4",
    "ZedEdodSkelton=sz:\"/s/z.ske\"",
    "ZedEdodExtension=sz:\"cc\"",
    "VavOdidoDefTokenOutput=dword:1",
    "VavOdidoTrace=dword:1",
    "VavOdidoNoLinePrepMacro=dword:1",
    "VavOdidoOutFileCreation=dword:1",
    "VavOdidoSimple=sz:\"/s/v.sim\"",
    "VavOdidoHairy=sz:\"/s/v.hai\"",
    "VavOdidoExtension=sz:\"cpp\"",
};

// The same settings as kCompleteKey, as a record. The table and this function must change
// together, because tests store the lines and compare the load with this record. Each field
// differs from its default, so a value that fails to load shows as an inequality.
GeneratorOptions CompleteOptions() {
  GeneratorOptions o;
  o.ZedEdodBacktrack = o.ZedEdodTraceDisplay = o.ZedEdodIdentUpperLower = o.VeduDavizfaced = true;
  o.ZedEdodNoLinePrepMacro = o.ZedEdod8Bits = true;
  o.ZedEdodOptimized = 4;
  o.ZedEdodSkelton = "/s/z.ske";
  o.ZedEdodExtension = "cc";
  o.VavOdidoDefTokenOutput = o.VavOdidoTrace = o.VavOdidoNoLinePrepMacro = o.VavOdidoOutFileCreation = true;
  o.VavOdidoSimple = "/s/v.sim";
  o.VavOdidoHairy = "/s/v.hai";
  o.VavOdidoExtension = "cpp";
  return o;
}

// Gives each test its own directory and a store rooted in it, so that a test can write the key's
// file by hand, go through the store, and compare the two.
class SettingsTest : public ::testing::Test {
 protected:
  // Where the store keeps the key \Software\TEV\Yarel below its root. The first part of the key's
  // name does not appear in the path.
  fs::path keyFile() const { return dir_ / "TEV" / "Yarel.conf"; }

  // Stores the complete key with the value at `index` replaced (nullptr: left out).
  void storeCompleteKeyWith(std::size_t index, const char* replacement) {
    std::string text = "[\\Software\\TEV\\Yarel]\n";
    // An index past the table, such as 99, matches no line, so the key is stored complete.
    for (std::size_t i = 0; i < std::size(kCompleteKey); ++i) {
      const char* line = i == index ? replacement : kCompleteKey[i];
      if (line != nullptr) text += std::string(line) + "\n";
    }
    // The store's root starts out empty, so the directory has to exist before the file can be
    // written.
    fs::create_directories(keyFile().parent_path());
    writeFile(keyFile(), text);
  }

  // Starts from a fresh record, so a field that the load leaves alone shows its default. The
  // problem text that the load returns is dropped; a test that needs it calls LoadGeneratorOptions
  // itself.
  GeneratorOptions load() {
    GeneratorOptions options;
    yarel::LoadGeneratorOptions(store_, options);
    return options;
  }

  TempDir dir_;
  // Must stay below dir_: members are initialized in the order of declaration, and this one needs
  // the path.
  FileSettingsStore store_{dir_.path()};
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  const GeneratorOptions options = load();
  // This comparison would hold whatever the defaults were, so the literal values below pin them
  // one by one.
  EXPECT_EQ(options, GeneratorOptions{});
  EXPECT_FALSE(options.ZedEdodBacktrack || options.ZedEdodTraceDisplay || options.ZedEdodIdentUpperLower ||
               options.VeduDavizfaced || options.ZedEdodNoLinePrepMacro || options.ZedEdod8Bits ||
               options.VavOdidoDefTokenOutput || options.VavOdidoTrace || options.VavOdidoNoLinePrepMacro ||
               options.VavOdidoOutFileCreation);
  EXPECT_EQ(options.ZedEdodOptimized, 0);
  EXPECT_EQ(options.ZedEdodSkelton, "$(YAREL)/zededod.ske");
  EXPECT_EQ(options.VavOdidoSimple, "$(YAREL)/vavodido.sim");
  EXPECT_EQ(options.VavOdidoHairy, "$(YAREL)/vavodido.hai");
  EXPECT_EQ(options.ZedEdodExtension, "c");
  EXPECT_EQ(options.VavOdidoExtension, "c");
  EXPECT_FALSE(fs::exists(keyFile())) << "loading must not create the key";
}

TEST_F(SettingsTest, SavedOptionsLoadBackUnchangedWithTypesRecorded) {
  // The base is the complete record, so the fields not replaced below are also different from
  // their defaults when they make the round trip.
  GeneratorOptions saved = CompleteOptions();
  // Texts are stored exactly as typed: unexpanded, untrimmed, with any characters.
  saved.ZedEdodSkelton = " $(YAREL)/my \"skel\"\\x.ske\t";
  saved.VavOdidoSimple = "/日本語/パス.sim";
  saved.VavOdidoHairy = "line\nbreak\r\x01";
  // An empty text is a value of its own: it must load as empty and not fall back to the default
  // "c".
  saved.ZedEdodExtension = "";
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, saved, false));
  EXPECT_EQ(load(), saved);

  const std::string text = readFile(keyFile());
  EXPECT_NE(text.find("[\\Software\\TEV\\Yarel]\n"), std::string::npos) << text;
  // The line feed in front ties the name to the start of a line, and the one behind proves that
  // nothing follows the value.
  EXPECT_NE(text.find("\nZedEdodOptimized=dword:4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nZedEdodBacktrack=dword:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nVavOdidoSimple=sz:\"/日本語/パス.sim\"\n"), std::string::npos) << text;
  // Saving replaces the file whole and leaves nothing else behind.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
  EXPECT_EQ(load(), GeneratorOptions{});
  std::vector<fs::path> files;
  // The listing must hold the key's file and nothing more, so a temporary or backup file left by
  // either save would fail the comparison.
  for (const auto& entry : fs::directory_iterator(keyFile().parent_path())) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{keyFile()});
}

TEST_F(SettingsTest, SaveKeepsOtherValuesOfTheKey) {
  fs::create_directories(keyFile().parent_path());
  // WindowLeft and Picture are not generator options, and Picture has a type that no option uses.
  // ZedEdodBacktrack is stored as 1 so that the save of the defaults has something to change.
  writeFile(keyFile(), "[\\Software\\TEV\\Yarel]\nWindowLeft=dword:120\nZedEdodBacktrack=dword:1\n"
                       "Picture=binary:00ff\n");
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
  const auto key = store_.readKey(yarel::kSettingsKey).values;
  // The optional and the pointer from find are asserted first, because the lines after them
  // dereference both.
  ASSERT_TRUE(key.has_value());
  ASSERT_NE(key->find("WindowLeft"), nullptr);
  EXPECT_EQ(key->find("WindowLeft")->integer, 120);
  // An option that goes back to its default is written as 0; the old 1 must not stay in the file.
  EXPECT_EQ(key->find("ZedEdodBacktrack")->integer, 0);
  EXPECT_NE(readFile(keyFile()).find("\nPicture=binary:00ff\n"), std::string::npos) << "unknown values survive";
}

// Copies the option stored at `index` (the order of kCompleteKey) from one record to another.
void CopyOption(std::size_t index, const GeneratorOptions& from, GeneratorOptions& to) {
  // The case numbers are positions in kCompleteKey. An option added to or moved in that table
  // needs the same change here and in IsTextOption. An index above 15 copies nothing.
  switch (index) {
    case 0: to.ZedEdodBacktrack = from.ZedEdodBacktrack; break;
    case 1: to.ZedEdodTraceDisplay = from.ZedEdodTraceDisplay; break;
    case 2: to.ZedEdodIdentUpperLower = from.ZedEdodIdentUpperLower; break;
    case 3: to.VeduDavizfaced = from.VeduDavizfaced; break;
    case 4: to.ZedEdodNoLinePrepMacro = from.ZedEdodNoLinePrepMacro; break;
    case 5: to.ZedEdod8Bits = from.ZedEdod8Bits; break;
    case 6: to.ZedEdodOptimized = from.ZedEdodOptimized; break;
    case 7: to.ZedEdodSkelton = from.ZedEdodSkelton; break;
    case 8: to.ZedEdodExtension = from.ZedEdodExtension; break;
    case 9: to.VavOdidoDefTokenOutput = from.VavOdidoDefTokenOutput; break;
    case 10: to.VavOdidoTrace = from.VavOdidoTrace; break;
    case 11: to.VavOdidoNoLinePrepMacro = from.VavOdidoNoLinePrepMacro; break;
    case 12: to.VavOdidoOutFileCreation = from.VavOdidoOutFileCreation; break;
    case 13: to.VavOdidoSimple = from.VavOdidoSimple; break;
    case 14: to.VavOdidoHairy = from.VavOdidoHairy; break;
    case 15: to.VavOdidoExtension = from.VavOdidoExtension; break;
  }
}

// Positions 7, 8 and 13 to 15 of kCompleteKey hold sz texts; the others hold dword numbers.
bool IsTextOption(std::size_t index) { return index == 7 || index == 8 || index >= 13; }

// Cuts a stored line at its first equals sign: "ZedEdodOptimized=dword:4" gives
// "ZedEdodOptimized".
std::string NameOf(std::size_t index) {
  const std::string line = kCompleteKey[index];
  return line.substr(0, line.find('='));
}

// A damaged value in any place: it keeps its default, every other value loads; a
// save keeps the damaged line as it stood and writes the user's changes, which the
// next start loads; setting the damaged option replaces the line.
TEST_F(SettingsTest, EachValueLoadsOnItsOwnAndADamagedOneCostsNothing) {
  // In order: a type word cut short, a text where a number belongs, a number without digits, one
  // too large for 32 bits, and a type that no option uses.
  const std::vector<std::string> numberDamage = {"=dwo", "=sz:\"1\"", "=dword:yes", "=dword:99999999999",
                                                 "=binary:01"};
  // In order: a number where a text belongs, a text without its closing quote, a text without
  // quotes, and a type that no option uses.
  const std::vector<std::string> textDamage = {"=dword:3", "=sz:\"cpp", "=sz:unquoted", "=binary:01"};
  const GeneratorOptions complete = CompleteOptions();
  const GeneratorOptions defaults;
  // Eleven number options with six cases each and five text options with five cases each make 91
  // rounds, every one starting from a newly written file.
  for (std::size_t index = 0; index < std::size(kCompleteKey); ++index) {
    std::vector<std::string> damages{""};  // "" stands for a missing value
    // The list depends on the option's type, since a well-formed value of one type is damage for
    // the other: "=dword:3" is wrong just for a text.
    for (const std::string& damage : IsTextOption(index) ? textDamage : numberDamage)
      damages.push_back(NameOf(index) + damage);
    for (const std::string& damaged : damages) {
      // With so many rounds in one test, a failure message is of use only if it names the damaged
      // line.
      SCOPED_TRACE(damaged.empty() ? "missing " + NameOf(index) : damaged);
      storeCompleteKeyWith(index, damaged.empty() ? nullptr : damaged.c_str());
      GeneratorOptions expected = complete;
      // Only the damaged option falls back to its default. The rest of the expected record stays
      // complete.
      CopyOption(index, defaults, expected);
      GeneratorOptions options = load();
      // Asserted and not just expected, because the steps below go on from these options.
      ASSERT_EQ(options, expected);

      // The user changes another option in this run.
      const std::size_t other = (index + 1) % std::size(kCompleteKey);
      // The neighbour in the table is set to its default, which differs from the stored value, so
      // the save has a real change to write. After the last position, 15, the choice wraps round
      // to 0.
      CopyOption(other, defaults, options);
      CopyOption(other, defaults, expected);
      ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
      const std::string saved = readFile(keyFile());
      // The damaged option still holds its default in this save, and that default must not
      // overwrite the line. A missing value has no line to look for.
      if (!damaged.empty()) {
        EXPECT_NE(saved.find("\n" + damaged + "\n"), std::string::npos) << "kept as it stood:\n" << saved;
      }
      EXPECT_EQ(load(), expected) << "the next start loads the change and the rest\n" << saved;

      // Setting the damaged option mends the key.
      CopyOption(index, complete, options);
      // The complete value differs from the default that the load gave, so this counts as a change
      // by the user, and the save replaces the damaged line with the regular one.
      CopyOption(index, complete, expected);
      ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
      EXPECT_EQ(load(), expected);
      EXPECT_NE(readFile(keyFile()).find("\n" + std::string(kCompleteKey[index]) + "\n"), std::string::npos);
    }
  }
}

// A file of junk loads the defaults; what the user sets in one run and in the
// next is all there on the start after.
TEST_F(SettingsTest, AFileOfJunkTakesTheChangesOfEveryRun) {
  fs::create_directories(keyFile().parent_path());
  // The first literal ends after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. The text has no usable section line: the only bracket is never
  // closed.
  const char junk[] = "\x7f" "ELF\x02\x01\x01\0\0garbage\n=x\nzz=\xff\xfe\n[broken\nVavOdido\n";
  // The length is passed because the junk contains zero bytes, at which a plain C string would
  // end. One is taken off for the terminator that sizeof counts.
  writeFile(keyFile(), std::string(junk, sizeof junk - 1));
  EXPECT_EQ(load(), GeneratorOptions{});

  GeneratorOptions first;
  first.VavOdidoOutFileCreation = true;
  // The file has no proper section to put the change into, so the save must leave one behind that
  // the next load finds.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, first, false));
  GeneratorOptions second = load();
  EXPECT_EQ(second, first);
  second.ZedEdodBacktrack = true;
  second.VavOdidoExtension = "cpp";
  // The second run saves on top of what the first one wrote. Both changes have to be there
  // afterwards, not just the later ones.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, second, false));
  EXPECT_EQ(load(), second);
  EXPECT_NE(readFile(keyFile()).find("\nzz="), std::string::npos) << "a value of another program stays";
}

TEST_F(SettingsTest, CompressionIndexOutOfRangeSelectsNoneOrTheLast) {
  struct Case {
    const char* stored;
    int loaded;
    const char* argument;
  };
  // Loaded values are held between -1 and 5, so -3 becomes -1 and 9 becomes 5. 4294967295 is 2^32
  // - 1, the 32-bit pattern of -1, and must load as -1; taken as a large number it would end up as
  // 5. The last column is the scanner argument that the loaded index must lead to.
  const Case cases[] = {
      {"ZedEdodOptimized=dword:-3", -1, "-Cem"},
      {"ZedEdodOptimized=dword:4294967295", -1, "-Cem"},  // an unsigned -1
      {"ZedEdodOptimized=dword:9", 5, "-Cf"},
      {"ZedEdodOptimized=dword:3", 3, "-C"},
  };
  for (const Case& c : cases) {
    // Position 6 is the ZedEdodOptimized line. The skeleton line follows it directly, which is why
    // the check below looks at that option.
    storeCompleteKeyWith(6, c.stored);
    const GeneratorOptions loaded = load();
    EXPECT_EQ(loaded.ZedEdodOptimized, c.loaded) << c.stored;
    EXPECT_EQ(loaded.ZedEdodSkelton, "/s/z.ske") << "the reading goes on after " << c.stored;
    const auto arguments = yarel::ScannerJobArguments(loaded, "a.l");
    // The search compares whole arguments, so "-C" is not satisfied by "-Cem" or "-Cf".
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), c.argument), arguments.end()) << c.stored;
  }
}

TEST_F(SettingsTest, HandEditedFileIsReadLeniently) {
  fs::create_directories(keyFile().parent_path());
  // Each line ends in CR LF, so the CR must not become part of a value or spoil the section line.
  writeFile(keyFile(),
            "; edited by hand\r\n# another comment\r\n\r\n[\\Software\\TEV\\Yarel]\r\n"
            "  zededodbacktrack = dword: 1 \r\n"  // names compare without case, blanks around
            "garbage line without equals\r\n"
            "ZedEdodTraceDisplay=dword:0\r\n"
            "ZedEdodTraceDisplay=dword:1\r\n");  // the last of two wins
  const GeneratorOptions loaded = load();
  // True is not the default, so it can only come from the line with lower-case letters and blanks
  // around its parts.
  EXPECT_TRUE(loaded.ZedEdodBacktrack);
  EXPECT_TRUE(loaded.ZedEdodTraceDisplay);
  EXPECT_FALSE(loaded.ZedEdodIdentUpperLower);  // missing: the default
}

TEST_F(SettingsTest, ResetDeletesTheKey) {
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  ASSERT_TRUE(fs::exists(keyFile()));
  // The last argument asks for the reset. The options passed along are not stored: a complete
  // record goes in, yet the load below gives the defaults.
  EXPECT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), true));
  EXPECT_FALSE(fs::exists(keyFile()));
  EXPECT_EQ(load(), GeneratorOptions{});
  EXPECT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), true)) << "no key is no failure";
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldKeyAndThrowsNothing) {
  // Gives store_ a good key to lose. The last part of the test checks that the failed save leaves
  // its bytes unchanged.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  const std::string before = readFile(keyFile());
  // A directory where the new file would be renamed to: the replacement fails.
  FileSettingsStore blocked(dir_ / "blocked");
  fs::create_directories(dir_ / "blocked" / "TEV" / "Yarel.conf");
  // A failure is reported by the return value. An exception here would end the test.
  EXPECT_FALSE(yarel::SaveGeneratorOptions(blocked, CompleteOptions(), false));
  EXPECT_TRUE(fs::is_directory(dir_ / "blocked" / "TEV" / "Yarel.conf"));
  // The one entry allowed is the directory that blocks the name.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "blocked" / "TEV")) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
  // A configuration root that is a plain file.
  writeFile(dir_ / "plain", "x");
  // The store would need a directory below "plain", and nothing can be created below a plain file.
  FileSettingsStore impossible(dir_ / "plain");
  EXPECT_FALSE(yarel::SaveGeneratorOptions(impossible, CompleteOptions(), false));
  // Root is not held back by permission bits, so the save below would succeed for it and the check
  // would fail.
  if (::geteuid() != 0) {
    // Reading and entering the directory stay possible, but no file can be created in it or
    // renamed into it.
    fs::permissions(keyFile().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
    // Files can be removed from the directory again only once its write permission is back.
    fs::permissions(keyFile().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(readFile(keyFile()), before);
  }
}

TEST_F(SettingsTest, KeyThatCannotBeReadIsNeverReplaced) {
  // A directory in the file's place cannot be read by anyone.
  fs::create_directories(keyFile());
  // Called directly and not through load(), because the returned problem text is under test. It
  // names the file and gives the system's reason.
  GeneratorOptions options;
  const std::string problem = yarel::LoadGeneratorOptions(store_, options);
  EXPECT_EQ(problem, keyFile().string() + ": Is a directory");
  EXPECT_EQ(options, GeneratorOptions{});
  // A save over a key that could not be read would lose the values it holds, so it must refuse,
  // even with a complete record to store.
  EXPECT_FALSE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  EXPECT_TRUE(fs::is_directory(keyFile()));
  // Frees the name for the plain file that the second half stores there.
  fs::remove(keyFile());

  // A file the user may not read.
  const auto user = yarel::test::unprivilegedUser();
  // The half with the directory has already run at this point, so the skip leaves out only the
  // permission check.
  if (!user) GTEST_SKIP() << "no unprivileged user to check permissions as";
  // 99 lies past the table, so nothing is replaced and the key is complete.
  storeCompleteKeyWith(99, nullptr);
  const std::string stored = readFile(keyFile());
  // Renaming a new file over an old one takes write permission on the directory, not on the old
  // file. Once the directory is the user's own, the system would let such a replacement through,
  // so the refusal has to come from the save itself.
  yarel::test::giveTo(*user, dir_.path());
  fs::permissions(keyFile(), fs::perms::none);
  // The outcome comes back as one number made of bits: 1 for a wrong problem text, 2 for a save
  // that went through, 4 for options that are not the defaults. A status of 6 would mean that the
  // last two happened together.
  const int status = yarel::test::runAsUser(*user, [&] {
    GeneratorOptions loaded;
    const std::string problem = yarel::LoadGeneratorOptions(store_, loaded);
    const bool saved = yarel::SaveGeneratorOptions(store_, loaded, false);
    return (problem == keyFile().string() + ": Permission denied" ? 0 : 1) | (saved ? 2 : 0) |
           (loaded == GeneratorOptions{} ? 0 : 4);
  });
  EXPECT_EQ(status, 0);
  // With a mode of none, even the owner could not read the file for the comparison.
  fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(keyFile()), stored);
}

TEST_F(SettingsTest, LinkedKeyFileStaysALinkAndKeepsItsMode) {
  fs::create_directories(keyFile().parent_path());
  fs::create_directories(dir_ / "dotfiles");
  writeFile(dir_ / "dotfiles" / "yarel.conf", "[\\Software\\TEV\\Yarel]\nWindowLeft=dword:7\n");
  // Set explicitly, so that a newly created file with the usual, wider mode would be noticed.
  fs::permissions(dir_ / "dotfiles" / "yarel.conf", fs::perms::owner_read | fs::perms::owner_write);
  // A relative target is resolved from the link's own directory, TEV, so it leads to dotfiles
  // beside it.
  fs::create_symlink("../dotfiles/yarel.conf", keyFile());
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  // Renaming a new file onto the link's name would put a plain file in its place and leave the
  // linked one with its old contents.
  EXPECT_TRUE(fs::is_symlink(keyFile()));
  EXPECT_EQ(fs::status(dir_ / "dotfiles" / "yarel.conf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(load(), CompleteOptions());
  EXPECT_NE(readFile(dir_ / "dotfiles" / "yarel.conf").find("\nWindowLeft=dword:7\n"), std::string::npos);
}

// Loading a key of a hundred thousand values took a hundred seconds when each
// value was looked up along all the others; half as many then took 25.
TEST_F(SettingsTest, LargeKeysLoadInLinearTime) {
  constexpr int kValues = 50000;
  std::string text = "[\\Software\\TEV\\Yarel]\n";
  for (int i = 0; i < kValues; ++i) text += "Value" + std::to_string(i) + "=dword:" + std::to_string(i) + "\n";
  // The options come last, so a search from the front would pass the 50000 other values for each
  // of them.
  for (const char* line : kCompleteKey) text += std::string(line) + "\n";
  fs::create_directories(keyFile().parent_path());
  writeFile(keyFile(), text);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(load(), CompleteOptions());
  // The save is inside the timed span too, since it also has to find the options among all the
  // values.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  // The steady clock does not jump when the system time is set. The limit is 5 seconds, scaled by
  // the factor for slower builds.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            5.0 * yarel::test::slowdownOfThisBuild());
  // 50000 values and 16 options make 50016: the save neither dropped a value nor added an option a
  // second time.
  EXPECT_EQ(store_.readKey(yarel::kSettingsKey).values->values().size(), kValues + std::size(kCompleteKey));
}

TEST(UserSettingsPlace, ConfigHomeOrHomeDotConfig) {
  TempDir home;
  // HOME leads to the temporary directory, so the fallback to .config can be told from the user's
  // real one.
  ScopedEnv homeVar("HOME", home.path().c_str());
  {
    // An absolute path is taken as it stands, before HOME. Each block ends the life of its
    // ScopedEnv before the next one sets the same variable.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(yarel::UserConfigDirectory(), fs::path("/somewhere/config"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(yarel::UserConfigDirectory(), home.path() / ".config");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");  // ignored: not an absolute path
    EXPECT_EQ(yarel::UserConfigDirectory(), home.path() / ".config");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", (home.path() / "cfg").c_str());
  GeneratorOptions options;
  options.VavOdidoExtension = "cxx";
  // Saving and loading open a store each, so the value has to travel through the file and cannot
  // come from the memory of one object.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(*yarel::OpenUserSettingsStore(), options, false));
  EXPECT_TRUE(fs::exists(home.path() / "cfg" / "TEV" / "Yarel.conf"));
  GeneratorOptions loaded;
  yarel::LoadGeneratorOptions(*yarel::OpenUserSettingsStore(), loaded);
  EXPECT_EQ(loaded.VavOdidoExtension, "cxx");
}

TEST(SetGeneratorOption, TakesStoredNamesAndCheckedValues) {
  GeneratorOptions options;
  // Switches take words as well as digits, and the "False" further down shows that the case of the
  // letters does not matter.
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "on"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "VavOdidoTrace", "1"));
  // 5 is the highest index accepted; 6 is refused below.
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "5"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "VavOdidoExtension", "cpp"));
  // The variable is kept as typed and not expanded when the option is set.
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodSkelton", "$(HOME)/z.ske"));
  EXPECT_TRUE(options.ZedEdodBacktrack && options.VavOdidoTrace);
  EXPECT_EQ(options.ZedEdodOptimized, 5);
  EXPECT_EQ(options.VavOdidoExtension, "cpp");
  EXPECT_EQ(options.ZedEdodSkelton, "$(HOME)/z.ske");
  // The option was turned on above, so this shows a real change and not just the default.
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "False"));
  EXPECT_FALSE(options.ZedEdodBacktrack);

  // A refused name or value must leave the record as it was, which the comparison at the end
  // checks for the four calls together.
  const GeneratorOptions before = options;
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "NoSuchOption", "1"));
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "maybe"));
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "6"));
  // A stored negative index loads as -1, but one given as text is refused.
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "-1"));
  EXPECT_EQ(options, before);
}

}  // namespace
