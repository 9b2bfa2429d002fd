// Option settings: defaults, Load and Save through the per-user store, the reset,
// the store's file, and single options set from text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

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

class SettingsTest : public ::testing::Test {
 protected:
  fs::path keyFile() const { return dir_ / "TEV" / "Yarel.conf"; }

  // Stores the complete key with the value at `index` replaced (nullptr: left out).
  void storeCompleteKeyWith(std::size_t index, const char* replacement) {
    std::string text = "[\\Software\\TEV\\Yarel]\n";
    for (std::size_t i = 0; i < std::size(kCompleteKey); ++i) {
      const char* line = i == index ? replacement : kCompleteKey[i];
      if (line != nullptr) text += std::string(line) + "\n";
    }
    fs::create_directories(keyFile().parent_path());
    writeFile(keyFile(), text);
  }

  GeneratorOptions load() {
    GeneratorOptions options;
    yarel::LoadGeneratorOptions(store_, options);
    return options;
  }

  TempDir dir_;
  FileSettingsStore store_{dir_.path()};
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  const GeneratorOptions options = load();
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
  GeneratorOptions saved = CompleteOptions();
  // Texts are stored exactly as typed: unexpanded, untrimmed, with any characters.
  saved.ZedEdodSkelton = " $(YAREL)/my \"skel\"\\x.ske\t";
  saved.VavOdidoSimple = "/日本語/パス.sim";
  saved.VavOdidoHairy = "line\nbreak\r\x01";
  saved.ZedEdodExtension = "";
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, saved, false));
  EXPECT_EQ(load(), saved);

  const std::string text = readFile(keyFile());
  EXPECT_NE(text.find("[\\Software\\TEV\\Yarel]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nZedEdodOptimized=dword:4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nZedEdodBacktrack=dword:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nVavOdidoSimple=sz:\"/日本語/パス.sim\"\n"), std::string::npos) << text;
  // Saving replaces the file whole and leaves nothing else behind.
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
  EXPECT_EQ(load(), GeneratorOptions{});
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(keyFile().parent_path())) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{keyFile()});
}

TEST_F(SettingsTest, SaveKeepsOtherValuesOfTheKey) {
  fs::create_directories(keyFile().parent_path());
  writeFile(keyFile(), "[\\Software\\TEV\\Yarel]\nWindowLeft=dword:120\nZedEdodBacktrack=dword:1\n"
                       "Picture=binary:00ff\n");
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
  const auto key = store_.readKey(yarel::kSettingsKey).values;
  ASSERT_TRUE(key.has_value());
  ASSERT_NE(key->find("WindowLeft"), nullptr);
  EXPECT_EQ(key->find("WindowLeft")->integer, 120);
  EXPECT_EQ(key->find("ZedEdodBacktrack")->integer, 0);
  EXPECT_NE(readFile(keyFile()).find("\nPicture=binary:00ff\n"), std::string::npos) << "unknown values survive";
}

TEST_F(SettingsTest, DamagedKeyLoadsUpToTheFirstBadNumber) {
  struct Case {
    const char* name;
    std::size_t index;
    const char* replacement;
    // What is loaded: the complete options up to `appliedUpTo` (exclusive), defaults after it.
    std::size_t appliedUpTo;
  };
  const Case cases[] = {
      {"missing flag", 2, nullptr, 2},
      {"flag stored as text", 0, "ZedEdodBacktrack=sz:\"1\"", 0},
      {"compression index stored as text", 6, "ZedEdodOptimized=sz:\"4\"", 6},
      {"unparsable number", 9, "VavOdidoDefTokenOutput=dword:yes", 9},
      {"number out of range", 10, "VavOdidoTrace=dword:99999999999", 10},
      {"unknown type", 12, "VavOdidoOutFileCreation=binary:01", 12},
      {"text stored as a number", 14, "VavOdidoHairy=dword:3", 14},
      {"text with a broken quote", 15, "VavOdidoExtension=sz:\"cpp", 15},
      {"missing last text", 15, nullptr, 16},  // a missing text does not stop the reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeCompleteKeyWith(c.index, c.replacement);
    const GeneratorOptions loaded = load();
    // Compose the expectation field by field from the complete and the default options.
    GeneratorOptions expected;
    const GeneratorOptions complete = CompleteOptions();
    const std::size_t n = c.appliedUpTo;
    if (n > 0) expected.ZedEdodBacktrack = complete.ZedEdodBacktrack;
    if (n > 1) expected.ZedEdodTraceDisplay = complete.ZedEdodTraceDisplay;
    if (n > 2) expected.ZedEdodIdentUpperLower = complete.ZedEdodIdentUpperLower;
    if (n > 3) expected.VeduDavizfaced = complete.VeduDavizfaced;
    if (n > 4) expected.ZedEdodNoLinePrepMacro = complete.ZedEdodNoLinePrepMacro;
    if (n > 5) expected.ZedEdod8Bits = complete.ZedEdod8Bits;
    if (n > 6) expected.ZedEdodOptimized = complete.ZedEdodOptimized;
    if (n > 7) expected.ZedEdodSkelton = complete.ZedEdodSkelton;
    if (n > 8) expected.ZedEdodExtension = complete.ZedEdodExtension;
    if (n > 9) expected.VavOdidoDefTokenOutput = complete.VavOdidoDefTokenOutput;
    if (n > 10) expected.VavOdidoTrace = complete.VavOdidoTrace;
    if (n > 11) expected.VavOdidoNoLinePrepMacro = complete.VavOdidoNoLinePrepMacro;
    if (n > 12) expected.VavOdidoOutFileCreation = complete.VavOdidoOutFileCreation;
    if (n > 13) expected.VavOdidoSimple = complete.VavOdidoSimple;
    if (n > 14) expected.VavOdidoHairy = complete.VavOdidoHairy;
    if (n > 15) expected.VavOdidoExtension = complete.VavOdidoExtension;
    if (c.replacement == nullptr && c.index == 15) expected.VavOdidoExtension = "";
    EXPECT_EQ(loaded, expected);
  }
}

TEST_F(SettingsTest, MissingTextReadsAsEmptyAndReadingGoesOn) {
  storeCompleteKeyWith(7, nullptr);  // ZedEdodSkelton
  GeneratorOptions expected = CompleteOptions();
  expected.ZedEdodSkelton = "";
  EXPECT_EQ(load(), expected);
}

TEST_F(SettingsTest, CompressionIndexOutOfRangeSelectsNoneOrTheLast) {
  struct Case {
    const char* stored;
    int loaded;
    const char* argument;
  };
  const Case cases[] = {
      {"ZedEdodOptimized=dword:-3", -1, "-Cem"},
      {"ZedEdodOptimized=dword:4294967295", -1, "-Cem"},  // an unsigned -1
      {"ZedEdodOptimized=dword:9", 5, "-Cf"},
      {"ZedEdodOptimized=dword:3", 3, "-C"},
  };
  for (const Case& c : cases) {
    storeCompleteKeyWith(6, c.stored);
    const GeneratorOptions loaded = load();
    EXPECT_EQ(loaded.ZedEdodOptimized, c.loaded) << c.stored;
    EXPECT_EQ(loaded.ZedEdodSkelton, "/s/z.ske") << "the reading goes on after " << c.stored;
    const auto arguments = yarel::ScannerJobArguments(loaded, "a.l");
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), c.argument), arguments.end()) << c.stored;
  }
}

TEST_F(SettingsTest, HandEditedFileIsReadLeniently) {
  fs::create_directories(keyFile().parent_path());
  writeFile(keyFile(),
            "; edited by hand\r\n# another comment\r\n\r\n[\\Software\\TEV\\Yarel]\r\n"
            "  zededodbacktrack = dword: 1 \r\n"  // names compare without case, blanks around
            "garbage line without equals\r\n"
            "ZedEdodTraceDisplay=dword:0\r\n"
            "ZedEdodTraceDisplay=dword:1\r\n");  // the last of two wins
  const GeneratorOptions loaded = load();
  EXPECT_TRUE(loaded.ZedEdodBacktrack);
  EXPECT_TRUE(loaded.ZedEdodTraceDisplay);
  EXPECT_FALSE(loaded.ZedEdodIdentUpperLower);  // missing: reading stopped, default stays
}

TEST_F(SettingsTest, ResetDeletesTheKey) {
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  ASSERT_TRUE(fs::exists(keyFile()));
  EXPECT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), true));
  EXPECT_FALSE(fs::exists(keyFile()));
  EXPECT_EQ(load(), GeneratorOptions{});
  EXPECT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), true)) << "no key is no failure";
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldKeyAndThrowsNothing) {
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  const std::string before = readFile(keyFile());
  // A directory where the new file would be renamed to: the replacement fails.
  FileSettingsStore blocked(dir_ / "blocked");
  fs::create_directories(dir_ / "blocked" / "TEV" / "Yarel.conf");
  EXPECT_FALSE(yarel::SaveGeneratorOptions(blocked, CompleteOptions(), false));
  EXPECT_TRUE(fs::is_directory(dir_ / "blocked" / "TEV" / "Yarel.conf"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "blocked" / "TEV")) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
  // A configuration root that is a plain file.
  writeFile(dir_ / "plain", "x");
  FileSettingsStore impossible(dir_ / "plain");
  EXPECT_FALSE(yarel::SaveGeneratorOptions(impossible, CompleteOptions(), false));
  if (::geteuid() != 0) {
    fs::permissions(keyFile().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(yarel::SaveGeneratorOptions(store_, GeneratorOptions{}, false));
    fs::permissions(keyFile().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(readFile(keyFile()), before);
  }
}

TEST_F(SettingsTest, ValuesALoadCouldNotApplySurviveTheSave) {
  // One damaged value stops the load; the user's values after it are not lost by
  // the save at exit, and the damaged one stays as it stood.
  storeCompleteKeyWith(6, "ZedEdodOptimized=dwo");
  GeneratorOptions options = load();
  EXPECT_EQ(options.ZedEdodSkelton, GeneratorOptions{}.ZedEdodSkelton) << "the reading stopped";
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
  const std::string after = readFile(keyFile());
  for (std::size_t i = 0; i < std::size(kCompleteKey); ++i) {
    const std::string line = i == 6 ? "ZedEdodOptimized=dwo" : kCompleteKey[i];
    EXPECT_NE(after.find("\n" + line + "\n"), std::string::npos) << line << "\n" << after;
  }
  EXPECT_EQ(load(), options) << "the next start loads what this one did";

  // An option the user changes in this run is written, loaded or not.
  options.VavOdidoExtension = "cxx";
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
  EXPECT_NE(readFile(keyFile()).find("\nVavOdidoExtension=sz:\"cxx\"\n"), std::string::npos);
  EXPECT_NE(readFile(keyFile()).find("\nZedEdodOptimized=dwo\n"), std::string::npos);
  options.ZedEdodOptimized = 2;
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
  GeneratorOptions expected = CompleteOptions();
  expected.ZedEdodOptimized = 2;
  expected.VavOdidoExtension = "cxx";
  EXPECT_EQ(load(), expected) << "mended, the whole key loads again";

  // A missing value stays missing, and so do the values after it, until the user
  // sets that option.
  storeCompleteKeyWith(2, nullptr);
  options = load();
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
  EXPECT_EQ(load(), options);
  EXPECT_EQ(readFile(keyFile()).find("ZedEdodIdentUpperLower"), std::string::npos);
  options.ZedEdodIdentUpperLower = true;
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, options, false));
  EXPECT_EQ(load(), CompleteOptions());
}

TEST_F(SettingsTest, KeyThatCannotBeReadIsNeverReplaced) {
  // A directory in the file's place cannot be read by anyone.
  fs::create_directories(keyFile());
  GeneratorOptions options;
  const std::string problem = yarel::LoadGeneratorOptions(store_, options);
  EXPECT_EQ(problem, keyFile().string() + ": Is a directory");
  EXPECT_EQ(options, GeneratorOptions{});
  EXPECT_FALSE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  EXPECT_TRUE(fs::is_directory(keyFile()));
  fs::remove(keyFile());

  // A file the user may not read.
  const auto user = yarel::test::unprivilegedUser();
  if (!user) GTEST_SKIP() << "no unprivileged user to check permissions as";
  storeCompleteKeyWith(99, nullptr);
  const std::string stored = readFile(keyFile());
  yarel::test::giveTo(*user, dir_.path());
  fs::permissions(keyFile(), fs::perms::none);
  const int status = yarel::test::runAsUser(*user, [&] {
    GeneratorOptions loaded;
    const std::string problem = yarel::LoadGeneratorOptions(store_, loaded);
    const bool saved = yarel::SaveGeneratorOptions(store_, loaded, false);
    return (problem == keyFile().string() + ": Permission denied" ? 0 : 1) | (saved ? 2 : 0) |
           (loaded == GeneratorOptions{} ? 0 : 4);
  });
  EXPECT_EQ(status, 0);
  fs::permissions(keyFile(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(keyFile()), stored);
}

TEST_F(SettingsTest, LinkedKeyFileStaysALinkAndKeepsItsMode) {
  fs::create_directories(keyFile().parent_path());
  fs::create_directories(dir_ / "dotfiles");
  writeFile(dir_ / "dotfiles" / "yarel.conf", "[\\Software\\TEV\\Yarel]\nWindowLeft=dword:7\n");
  fs::permissions(dir_ / "dotfiles" / "yarel.conf", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("../dotfiles/yarel.conf", keyFile());
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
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
  for (const char* line : kCompleteKey) text += std::string(line) + "\n";
  fs::create_directories(keyFile().parent_path());
  writeFile(keyFile(), text);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(load(), CompleteOptions());
  ASSERT_TRUE(yarel::SaveGeneratorOptions(store_, CompleteOptions(), false));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            5.0 * yarel::test::slowdownOfThisBuild());
  EXPECT_EQ(store_.readKey(yarel::kSettingsKey).values->values().size(), kValues + std::size(kCompleteKey));
}

TEST(UserSettingsPlace, ConfigHomeOrHomeDotConfig) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().c_str());
  {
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
  ASSERT_TRUE(yarel::SaveGeneratorOptions(*yarel::OpenUserSettingsStore(), options, false));
  EXPECT_TRUE(fs::exists(home.path() / "cfg" / "TEV" / "Yarel.conf"));
  GeneratorOptions loaded;
  yarel::LoadGeneratorOptions(*yarel::OpenUserSettingsStore(), loaded);
  EXPECT_EQ(loaded.VavOdidoExtension, "cxx");
}

TEST(SetGeneratorOption, TakesStoredNamesAndCheckedValues) {
  GeneratorOptions options;
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "on"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "VavOdidoTrace", "1"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "5"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "VavOdidoExtension", "cpp"));
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodSkelton", "$(HOME)/z.ske"));
  EXPECT_TRUE(options.ZedEdodBacktrack && options.VavOdidoTrace);
  EXPECT_EQ(options.ZedEdodOptimized, 5);
  EXPECT_EQ(options.VavOdidoExtension, "cpp");
  EXPECT_EQ(options.ZedEdodSkelton, "$(HOME)/z.ske");
  EXPECT_TRUE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "False"));
  EXPECT_FALSE(options.ZedEdodBacktrack);

  const GeneratorOptions before = options;
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "NoSuchOption", "1"));
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodBacktrack", "maybe"));
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "6"));
  EXPECT_FALSE(yarel::SetGeneratorOption(options, "ZedEdodOptimized", "-1"));
  EXPECT_EQ(options, before);
}

}  // namespace
