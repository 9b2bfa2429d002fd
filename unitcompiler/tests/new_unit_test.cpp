// New units: the template copied whole or not at all, the suggested names, and the
// template that ships beside the programs, which must be a unit that builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver_services.h"
#include "message_list.h"
#include "new_unit.h"
#include "testsupport.h"
#include "unit_file.h"
#include "vavodido.h"

namespace {

namespace fs = std::filesystem;
using yarel::CreateUnitFromTemplate;
using yarel::test::readFile;
using yarel::test::runCommand;
using yarel::test::shellQuote;
using yarel::test::TempDir;
using yarel::test::writeFile;

std::size_t EntriesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(NewUnitTest, SuggestedNamesCountFromOne) {
  EXPECT_EQ(yarel::SuggestedUnitName(0), "Unit1.ly");
  EXPECT_EQ(yarel::SuggestedUnitName(1), "Unit2.ly");
  EXPECT_EQ(yarel::SuggestedUnitName(41), "Unit42.ly");
}

TEST(NewUnitTest, TheTemplateIsCopiedByteForByteAlsoOverAnOldFile) {
  TempDir dir;
  // Line ends of either kind, a NUL byte and bytes that are no UTF-8 stay as they are.
  const char raw[] = "line\r\nnext\n\0\xff\xfe end";
  const std::string contents(raw, sizeof raw - 1);
  writeFile(dir / "Yarel.unt", contents);
  ASSERT_TRUE(CreateUnitFromTemplate(dir / "Yarel.unt", dir / "a.ly"));
  EXPECT_EQ(readFile(dir / "a.ly"), contents);
  writeFile(dir / "b.ly", "an older, longer unit that is replaced as a whole\n");
  ASSERT_TRUE(CreateUnitFromTemplate(dir / "Yarel.unt", dir / "b.ly"));
  EXPECT_EQ(readFile(dir / "b.ly"), contents);
  EXPECT_EQ(EntriesIn(dir.path()), 3u);
}

TEST(NewUnitTest, AFailureLeavesTheTargetAsItWasAndNothingBehind) {
  TempDir dir;
  writeFile(dir / "Yarel.unt", "template\n");
  writeFile(dir / "kept.ly", "the user's unit\n");
  fs::create_directories(dir / "sub");
  struct Case {
    const char* what;
    fs::path templatePath;
    fs::path target;
  };
  const Case cases[] = {
      {"no template", dir / "missing.unt", dir / "new.ly"},
      {"no template, existing target", dir / "missing.unt", dir / "kept.ly"},
      {"template is a directory", dir / "sub", dir / "new.ly"},
      {"target directory missing", dir / "Yarel.unt", dir / "none" / "new.ly"},
      {"target is a directory", dir / "Yarel.unt", dir / "sub"},
  };
  for (const Case& c : cases) EXPECT_FALSE(CreateUnitFromTemplate(c.templatePath, c.target)) << c.what;
  EXPECT_EQ(readFile(dir / "kept.ly"), "the user's unit\n");
  EXPECT_FALSE(fs::exists(dir / "new.ly"));
  EXPECT_EQ(EntriesIn(dir.path()), 3u);
  EXPECT_EQ(EntriesIn(dir / "sub"), 0u);
}

class TemplateNotices : public yarel::UserNotices {
 public:
  void setProgressText(const std::string&) override {}
  void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// The template is a user's first unit: it has every section, and its grammar
// builds without a single message.
TEST(TemplateTest, HasAllFiveSectionsAndAGrammarThatBuildsCleanly) {
  TempDir dir;
  yarel::test::CurrentDir inDir(dir.path());
  ASSERT_TRUE(CreateUnitFromTemplate(yarel::test::programDir() / yarel::kUnitTemplateName, dir / "Unit1.ly"));
  TemplateNotices notices;
  const std::vector<yarel::QueueEntry> queued =
      yarel::SplitUnit((dir / "Unit1.ly").string(), yarel::GeneratorOptions(), notices);
  EXPECT_TRUE(notices.messages.empty());
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].path, (dir / "Unit1_lex_.l").string());
  EXPECT_EQ(queued[1].path, (dir / "Unit1_yacc_.y").string());
  for (const char* section : {"Unit1_head_.h", "Unit1_decl_.cpp", "Unit1_impl_.cpp"})
    EXPECT_TRUE(fs::exists(dir / section)) << section;

  const fs::path program = yarel::test::programDir();
  yarel::MessageList messages;
  EXPECT_TRUE(RunParserGenerator({"-s", (program / "vavodido.sim").string(), "-h", (program / "vavodido.hai").string(),
                                  "-o", "Unit1_yacc_.c", "Unit1_yacc_.y"},
                                 messages, "Unit1.ly"));
  EXPECT_EQ(messages.lines(), std::vector<std::string>());
}

// The whole road of a new unit: the template compiled with the default settings,
// the result built with the C++ compiler and run.
TEST(TemplateTest, CompilesWithTheDefaultSettingsIntoAWorkingCalculator) {
  TempDir dir;
  ASSERT_TRUE(CreateUnitFromTemplate(yarel::test::programDir() / yarel::kUnitTemplateName, dir / "Unit1.ly"));
  const std::string inDir = "cd " + shellQuote(dir.path().string()) + " && ";
  const auto compiled = runCommand(inDir + "XDG_CONFIG_HOME=" + shellQuote((dir / "config").string()) + " " +
                                   shellQuote((yarel::test::programDir() / "yarelc").string()) + " --defaults Unit1.ly");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  const auto built = runCommand(inDir + shellQuote(yarel::test::cxxCompiler()) +
                                " -Wall -Wextra -Werror -o calc Unit1.cpp");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  const auto run = runCommand(inDir + "./calc", "1 + 2 * 3\na = 10\n(a - 4) / 2\n-a % 4\n\n1 +\n7 / 0\n2*(3+4)\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "7\n3\n-2\nparse error\ndivision by zero\n0\n14\n");
}

}  // namespace

namespace {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The help picture opens these beside the program; the windows speak Japanese,
// so do the guides, and a mis-encoded guide would show as noise.
TEST(HelpDocumentsTest, ShipBesideTheProgramsAsUtf8GuidesOfTheirCommandLines) {
  const struct {
    const char* name;
    const char* synopsis;
  } documents[] = {{"vavodido.txt", "vavodido [-dltvxy]"}, {"zededod.txt", "zededod [-bdfFiILnpstTv78]"}};
  for (const auto& document : documents) {
    const std::string text = readFile(yarel::test::programDir() / document.name);
    EXPECT_TRUE(IsUtf8(text)) << document.name;
    EXPECT_NE(text.find(document.synopsis), std::string::npos) << document.name;
    EXPECT_NE(text.find("メッセージと対処"), std::string::npos) << document.name;
  }
  EXPECT_TRUE(IsUtf8(readFile(yarel::test::programDir() / yarel::kUnitTemplateName)));
}

}  // namespace
