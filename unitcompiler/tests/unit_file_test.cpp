// Unit files: splitting into section files and queue entries, and merging the
// parts into <base>.h and <base>.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"
#include "unit_file.h"

namespace {

namespace fs = std::filesystem;
using yarel::GeneratorOptions;
using yarel::QueueEntry;
using yarel::test::CurrentDir;
using yarel::test::readFile;
using yarel::test::TempDir;
using yarel::test::writeFile;

// One call of showMessage. The defaulted comparison covers both members, so a test can check text
// and caption in one step.
struct Message {
  std::string text;
  std::string caption;
  bool operator==(const Message&) const = default;
};

// Stands in for the user interface: it notes each call in order and returns at once, so the code
// under test runs on without anyone answering a message. The lists only grow, and a test that
// splits or finishes twice sees the notices of both.
class RecordingNotices : public yarel::UserNotices {
 public:
  void setProgressText(const std::string& text) override { progress.push_back(text); }
  void showMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }
  std::vector<std::string> progress;
  std::vector<Message> messages;
};

// Runs SplitUnit and FinishUnit on files in a directory of the test's own. Options and notices are
// shared by the calls of one test, so settings made for one call hold for the next until they are
// reset.
class UnitFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes the unit first and then splits it. Section files from an earlier call in the same test
  // stay in place.
  std::vector<QueueEntry> split(const std::string& name, const std::string& text) {
    writeFile(dir_ / name, text);
    return yarel::SplitUnit(path(name), options_, notices_);
  }
  // The name given is that of the finishing entry, such as "calc.ly2". No file of that name has to
  // exist, just the parts that share its base.
  void finish(const std::string& name) { yarel::FinishUnit(path(name), options_, notices_); }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare with fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  // Declared after dir_, so it is built when the directory exists and destroyed before the
  // directory is.
  CurrentDir cwd_{dir_.path()};
  GeneratorOptions options_;
  RecordingNotices notices_;
};

TEST_F(UnitFileTest, SplitsEverySectionAndQueuesLexYaccAndTheFinish) {
  // The numbers behind the lines are the unit's line numbers, from which the directives and the
  // blank lines expected below follow.
  const auto entries = split("calc.ly",
                             "// before the first section\n"       // 1
                             "@BEGIN_HEADER\n"                     // 2
                             "int header;\n"                       // 3
                             "@END_HEADER\n"                       // 4
                             "between\n"                           // 5
                             "@BEGIN_DECLARATION\n"                // 6
                             "int declaration;\n"                  // 7
                             "@END_DECLARATION\n"                  // 8
                             "@BEGIN_LEX\n"                        // 9
                             "%%\n"                                // 10
                             "@END_LEX\n"                          // 11
                             "@BEGIN_YACC\n"                       // 12
                             "%%\n"                                // 13
                             "s: 'x';\n"                           // 14
                             "@END_YACC\n"                         // 15
                             "@BEGIN_IMPLEMENTATION\n"             // 16
                             "int main() { return 0; }\n"          // 17
                             "@END_IMPLEMENTATION\n"               // 18
                             "after the last section\n");          // 19
  // Only the lex and yacc sections need a generator, so the other three add no entry. The finish
  // comes last, when the generators' outputs are there to merge, and carries an empty second text.
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("calc_lex_.l"), "calc.ly"},
                                              {path("calc_yacc_.y"), "calc.ly"},
                                              {path("calc.ly2"), ""}}));
  EXPECT_EQ(readFile(dir_ / "calc_head_.h"), "# line 3 \"calc.ly\"\nint header;\n");
  EXPECT_EQ(readFile(dir_ / "calc_decl_.cpp"), "# line 7 \"calc.ly\"\nint declaration;\n");
  EXPECT_EQ(readFile(dir_ / "calc_lex_.l"), std::string(9, '\n') + "%%\n");
  EXPECT_EQ(readFile(dir_ / "calc_yacc_.y"), std::string(12, '\n') + "%%\ns: 'x';\n");
  EXPECT_EQ(readFile(dir_ / "calc_impl_.cpp"), "# line 17 \"calc.ly\"\nint main() { return 0; }\n");
  // The whole list is compared, so a second progress text would fail as well.
  EXPECT_EQ(notices_.progress, std::vector<std::string>{"Yarel unit start compile..."});
  EXPECT_TRUE(notices_.messages.empty());
  EXPECT_FALSE(fs::exists(dir_ / "calc.ly2")) << "the finishing entry names no file";
}

TEST_F(UnitFileTest, MarkersAreCaseSensitiveSubstringsTestedInTableOrder) {
  struct Case {
    const char* name;
    std::string unit;
    const char* file;      // the section file expected
    std::string contents;  // its contents
  };
  // A marker counts wherever it stands in a line, and the rest of that line is dropped.
  // "@BEGIN_LEXER" opens the lex section because it contains "@BEGIN_LEX". With two markers on one
  // line, header wins over lex although lex stands first, since the order of the tests decides and
  // not the position. Inside a section, only its own end marker is looked for.
  const Case cases[] = {
      {"marker after blanks and a comment", "  /* scanner */ @BEGIN_LEX\nx\n@END_LEX\n", "u_lex_.l", "\nx\n"},
      {"lower-case marker is text", "@begin_lex\n@BEGIN_LEX\n@end_lex\n@END_LEX\n", "u_lex_.l", "\n\n@end_lex\n"},
      {"marker followed by capitals", "@BEGIN_LEXER\nx\n@END_LEXER\n", "u_lex_.l", "\nx\n"},
      {"header before lex on one line", "@BEGIN_LEX @BEGIN_HEADER\nh\n@END_HEADER\n", "u_head_.h",
       "# line 2 \"u.ly\"\nh\n"},
      {"other markers are text inside a section", "@BEGIN_YACC\n@END_LEX\n@BEGIN_HEADER\n@END_YACC\n",
       "u_yacc_.y", "\n@END_LEX\n@BEGIN_HEADER\n"},
      {"end marker anywhere in the line", "@BEGIN_IMPLEMENTATION\nx\n// @END_IMPLEMENTATION here\n",
       "u_impl_.cpp", "# line 2 \"u.ly\"\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same unit name, so a section file left by the case before could make a
    // later one pass.
    for (const std::string& name : files()) fs::remove(dir_ / name);
    split("u.ly", c.unit);
    EXPECT_EQ(readFile(dir_ / c.file), c.contents);
    EXPECT_TRUE(notices_.messages.empty());
  }
}

TEST_F(UnitFileTest, LexAndYaccFilesKeepTheUnitsLineNumbers) {
  std::string unit;
  for (int i = 1; i <= 9; ++i) unit += "text " + std::to_string(i) + "\n";
  unit += "@BEGIN_LEX\n@END_LEX\n";  // lines 10 and 11
  const auto entries = split("calc.ly", unit);
  EXPECT_EQ(readFile(dir_ / "calc_lex_.l"), std::string(10, '\n'));
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("calc_lex_.l"), "calc.ly"}, {path("calc.ly2"), ""}}));
}

TEST_F(UnitFileTest, QueuesSectionsInTheOrderTheyEnd) {
  const auto entries = split("p.ly", "@BEGIN_YACC\n@END_YACC\n@BEGIN_LEX\n@END_LEX\n");
  // The entries follow the unit and not a fixed order of lex before yacc. The finish still comes
  // last.
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("p_yacc_.y"), "p.ly"},
                                              {path("p_lex_.l"), "p.ly"},
                                              {path("p.ly2"), ""}}));
}

TEST_F(UnitFileTest, MissingEndMarkerIsReportedAndTheRestGoesOn) {
  const auto entries = split("calc.ly",
                             "@BEGIN_YACC\n%%\n@END_YACC\n"
                             "@BEGIN_LEX\n%%\nabc\n");
  // Asserted, because the next line reads the first message.
  ASSERT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(notices_.messages[0], (Message{"ユニット終了宣言子 \"@END_LEX\" がみつかりません。", "エラー"}));
  EXPECT_EQ(readFile(dir_ / "calc_lex_.l"), "\n\n\n\n%%\nabc\n") << "the section keeps what it has";
  // An entry is added when a section's end marker is found, so the open lex section gets none,
  // while the closed yacc section and the finish stay in the queue.
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("calc_yacc_.y"), "calc.ly"}, {path("calc.ly2"), ""}}));
}

TEST_F(UnitFileTest, RepeatedSectionKeepsTheLastAndQueuesEachEnd) {
  const auto entries = split("r.ly",
                             "@BEGIN_LEX\nfirst\n@END_LEX\n"
                             "@BEGIN_HEADER\nold\n@END_HEADER\n"
                             "@BEGIN_LEX\nsecond\n@END_LEX\n"
                             "@BEGIN_HEADER\nnew\n@END_HEADER\n");
  EXPECT_EQ(readFile(dir_ / "r_lex_.l"), std::string(7, '\n') + "second\n");
  EXPECT_EQ(readFile(dir_ / "r_head_.h"), "# line 11 \"r.ly\"\nnew\n");
  // Each of the two end markers adds an entry, so the same path is queued twice. The header,
  // repeated as well, adds none.
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("r_lex_.l"), "r.ly"},
                                              {path("r_lex_.l"), "r.ly"},
                                              {path("r.ly2"), ""}}));
}

TEST_F(UnitFileTest, LongLinesAreReadInChunksThatCountAsLines) {
  const std::string longLine = std::string(5000, 'a') + "\n";  // two chunks
  const std::string exact = std::string(4094, 'b') + "\n";     // one chunk of 4095 bytes
  const std::string overByOne = std::string(4095, 'c') + "\n";  // 4095 bytes, then "\n" alone
  split("l.ly", "@BEGIN_DECLARATION\n" + longLine + exact + overByOne + "@END_DECLARATION\n" +
                    longLine + "@BEGIN_LEX\nx\n@END_LEX\n");
  // Chunks are put together again without a break, so the long lines come out as they went in.
  EXPECT_EQ(readFile(dir_ / "l_decl_.cpp"), "# line 2 \"l.ly\"\n" + longLine + exact + overByOne);
  // Unit line 7 is the lex marker; the long lines before it counted one extra each.
  EXPECT_EQ(readFile(dir_ / "l_lex_.l"), std::string(10, '\n') + "x\n");
}

TEST_F(UnitFileTest, MarkerBeyondTheFirstChunkOfALineStillCounts) {
  // The marker sits in the second chunk of a long line: that chunk opens the section.
  const auto entries = split("m.ly", std::string(4095, ' ') + "@BEGIN_LEX\nx\n@END_LEX\n");
  // The blanks fill the first chunk and the marker opens the second, so two line feeds precede the
  // text.
  EXPECT_EQ(readFile(dir_ / "m_lex_.l"), "\n\nx\n");
  EXPECT_EQ(entries.size(), 2u);
}

TEST_F(UnitFileTest, UnusualBytesAndMissingLastNewlineSurvive) {
  // The length is given because the text contains a zero byte. Its eight bytes include the closing
  // CR LF, which comes out as one line feed, hence the seven expected below.
  const std::string binary("a\0b\xff\xfe\x01\r\n", 8);
  const auto entries = split("b.ly", "@BEGIN_IMPLEMENTATION\r\n" + binary + "lone\rcr\n@END_IMPLEMENTATION\r\n" +
                                         "@BEGIN_LEX\nlast line without newline");
  // CR LF reads as one line feed; every other byte is kept.
  EXPECT_EQ(readFile(dir_ / "b_impl_.cpp"), "# line 2 \"b.ly\"\n" + std::string("a\0b\xff\xfe\x01\n", 7) + "lone\rcr\n");
  EXPECT_EQ(readFile(dir_ / "b_lex_.l"), "\n\n\n\n\nlast line without newline");
  // The one message is for the lex section, which has no end marker and so is not queued either.
  EXPECT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("b.ly2"), ""}}));

  split("e.ly", "@BEGIN_LEX\nx\n@END_LEX");  // the end marker on the unterminated last line
  // Still the message from the first split: the list is not cleared between calls, so the second
  // one added nothing.
  EXPECT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(readFile(dir_ / "e_lex_.l"), "\nx\n");
}

TEST_F(UnitFileTest, NamesFollowTheUnitsCase) {
  const auto entries = split("Calc.LY", "@BEGIN_HEADER\nh\n@END_HEADER\n@BEGIN_LEX\n@END_LEX\n");
  EXPECT_TRUE(fs::exists(dir_ / "Calc_head_.h"));
  // The base keeps its capitals, but the finishing entry ends in lower-case ".ly2" even for a unit
  // named ".LY".
  EXPECT_EQ(entries, (std::vector<QueueEntry>{{path("Calc_lex_.l"), "Calc.LY"}, {path("Calc.ly2"), ""}}));
  EXPECT_EQ(readFile(dir_ / "Calc_head_.h"), "# line 2 \"Calc.LY\"\nh\n");
}

TEST_F(UnitFileTest, UnitWithoutSectionsQueuesOnlyTheFinish) {
  EXPECT_EQ(split("n.ly", "nothing here\n"), (std::vector<QueueEntry>{{path("n.ly2"), ""}}));
  EXPECT_EQ(split("empty.ly", ""), (std::vector<QueueEntry>{{path("empty.ly2"), ""}}));
  // Only the units themselves are there: a section file is created when its marker is met, not in
  // advance.
  EXPECT_EQ(files(), (std::vector<std::string>{"empty.ly", "n.ly"}));
}

TEST_F(UnitFileTest, LineDirectivesGoOnlyWhenBothGeneratorsWriteThem) {
  const std::string unit = "@BEGIN_HEADER\nh\n@END_HEADER\n";
  // One of the two switches is not enough; the directive is left out only when both are set.
  options_.ZedEdodNoLinePrepMacro = true;
  split("d.ly", unit);
  EXPECT_EQ(readFile(dir_ / "d_head_.h"), "# line 2 \"d.ly\"\nh\n");
  options_.VavOdidoNoLinePrepMacro = true;
  split("d.ly", unit);
  EXPECT_EQ(readFile(dir_ / "d_head_.h"), "h\n");
  options_ = {};
  // In the file's name the quote and the backslash stand as they are; just the text inside the
  // directive has a backslash put before each.
  split("q\"uo\\te.ly", unit);  // a name that must be escaped inside the directive
  EXPECT_EQ(readFile(dir_ / "q\"uo\\te_head_.h"), "# line 2 \"q\\\"uo\\\\te.ly\"\nh\n");
}

TEST_F(UnitFileTest, UnreadableUnitIsReportedAndQueuesNothing) {
  // Called directly, because split() would create the file first.
  EXPECT_TRUE(yarel::SplitUnit(path("absent.ly"), options_, notices_).empty());
  ASSERT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(notices_.messages[0].caption, "エラー");
  EXPECT_NE(notices_.messages[0].text.find(path("absent.ly")), std::string::npos);
  // The message has to give the full path and the system's reason together.
  EXPECT_NE(notices_.messages[0].text.find("No such file or directory"), std::string::npos);

  fs::create_directory(dir_ / "dir.ly");  // opens, but cannot be read
  EXPECT_TRUE(yarel::SplitUnit(path("dir.ly"), options_, notices_).empty());
  EXPECT_EQ(notices_.messages.size(), 2u);
  EXPECT_EQ(files(), std::vector<std::string>{"dir.ly"});
}

TEST_F(UnitFileTest, UnwritableSectionFileStopsTheSplitAndKeepsTheUnit) {
  // A directory under the section file's name makes opening that file fail, for root as well.
  fs::create_directory(dir_ / "w_yacc_.y");
  const std::string unit = "@BEGIN_LEX\n@END_LEX\n@BEGIN_YACC\n%%\n@END_YACC\n@BEGIN_IMPLEMENTATION\n@END_IMPLEMENTATION\n";
  // The lex section was already complete when the yacc file failed, yet neither its entry nor the
  // finish is returned.
  EXPECT_TRUE(split("w.ly", unit).empty()) << "nothing may run on a stale or missing section file";
  // Just one message, for the file that failed; the split does not go on to report more.
  ASSERT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(notices_.messages[0].caption, "エラー");
  EXPECT_NE(notices_.messages[0].text.find(path("w_yacc_.y")), std::string::npos);
  EXPECT_NE(notices_.messages[0].text.find("Is a directory"), std::string::npos);
  EXPECT_EQ(readFile(dir_ / "w.ly"), unit);
}

// --- FinishUnit -------------------------------------------------------------

TEST_F(UnitFileTest, FinishMergesEveryPartInOrderAndDeletesExactlyThem) {
  writeFile(dir_ / "calc.ly", "the unit\n");
  // Has no line feed at its end. The merge puts one after every part, so this becomes "H\n", while
  // a part that already ends in one is followed by a blank line.
  writeFile(dir_ / "calc_head_.h", "H");
  writeFile(dir_ / "calc_decl_.cpp", "D\n");
  // The .y file is the generator's input and the .c file its output. Only the output is merged,
  // but both are deleted.
  writeFile(dir_ / "calc_yacc_.y", "grammar\n");
  writeFile(dir_ / "calc_yacc_.c", "P\n");
  writeFile(dir_ / "calc_yacc_.h", "token header\n");  // side files stay
  writeFile(dir_ / "calc_yacc_.out", "report\n");
  writeFile(dir_ / "lex.bck", "backtracking\n");
  writeFile(dir_ / "calc_lex_.l", "spec\n");
  writeFile(dir_ / "calc_lex_.c", "S\n");
  writeFile(dir_ / "calc_impl_.cpp", "I\n");
  finish("calc.ly2");
  EXPECT_EQ(notices_.progress, std::vector<std::string>{"Yarel unit after process..."});
  EXPECT_TRUE(notices_.messages.empty());
  EXPECT_EQ(readFile(dir_ / "calc.h"), "H\n");
  // The order is fixed: the include line, declarations, parser, scanner, implementation. The later
  // parts can then use what the earlier ones declare.
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "#include \"calc.h\"\nD\n\nP\n\nS\n\nI\n\n");
  // What stays is the unit and the files that were not part of the merge, such as the token header
  // and the report.
  EXPECT_EQ(files(), (std::vector<std::string>{"calc.cpp", "calc.h", "calc.ly", "calc_yacc_.h", "calc_yacc_.out",
                                               "lex.bck"}));
}

// The parser file's directives back to itself name the merged file at the line
// where that text now stands; directives to other files, and lookalikes, stay.
TEST_F(UnitFileTest, FinishMakesTheDirectivesBackToAnOutputNameTheMerge) {
  writeFile(dir_ / "calc_head_.h", "H\n");
  writeFile(dir_ / "calc_decl_.cpp", "D1\nD2\n");
  writeFile(dir_ / "calc_yacc_.y", "grammar\n");
  writeFile(dir_ / "calc_yacc_.c",
            "#line 1 \"calc.ly\"\nint a;\n#line 4 \"calc_yacc_.c\"\nint b;\n// #line 5 \"calc_yacc_.c\"\n"
            "#line 6 \"calc_yacc_.c\" x\n#line 8 \"calc_yacc_.c\"\n");
  writeFile(dir_ / "calc_lex_.l", "spec\n");
  writeFile(dir_ / "calc_lex_.c", "S\n");
  finish("calc.ly2");
  const std::string merged = readFile(dir_ / "calc.cpp");
  // The include line, the two declaration lines and the blank line put the parser's text 4 lines
  // further down, so 4 becomes 8 and 8 becomes 12. The directive to calc.ly is unchanged, as are
  // the one inside a comment and the one with text behind the file name.
  EXPECT_EQ(merged,
            "#include \"calc.h\"\nD1\nD2\n\n#line 1 \"calc.ly\"\nint a;\n#line 8 \"calc.cpp\"\nint b;\n"
            "// #line 5 \"calc_yacc_.c\"\n#line 6 \"calc_yacc_.c\" x\n#line 12 \"calc.cpp\"\n\nS\n\n");
  // Each names the line after it.
  for (const char* directive : {"#line 8 ", "#line 12 "}) {
    const auto at = merged.begin() + static_cast<std::ptrdiff_t>(merged.find(directive));
    // The line feeds before the directive are one fewer than its own line number, so adding 2
    // gives the line after it: 6 + 2 = 8 for the first. The directive's number starts after the
    // six characters of "#line ".
    EXPECT_EQ(std::count(merged.begin(), at, '\n') + 2, std::stoi(directive + 6)) << directive;
  }
}

TEST_F(UnitFileTest, FinishWithOnlyAHeaderWritesTheIncludeLineAlone) {
  writeFile(dir_ / "calc_head_.h", "int h;\n");
  finish("calc.ly2");
  EXPECT_EQ(readFile(dir_ / "calc.h"), "int h;\n\n");
  // The source file is written even though no part goes into it, so that the header is included
  // somewhere.
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "#include \"calc.h\"\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"calc.cpp", "calc.h"}));
}

TEST_F(UnitFileTest, FinishWithoutHeaderHasNoIncludeLine) {
  writeFile(dir_ / "calc_decl_.cpp", "D\n");
  finish("calc.ly2");
  // The include line depends on the header part: without one, no header is written and the source
  // must not name it.
  EXPECT_FALSE(fs::exists(dir_ / "calc.h"));
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "D\n\n");
}

TEST_F(UnitFileTest, FailedGeneratorLeavesItsSectionFileForInspection) {
  writeFile(dir_ / "calc_yacc_.y", "grammar\n");  // the parser wrote nothing
  writeFile(dir_ / "calc_lex_.l", "spec\n");
  writeFile(dir_ / "calc_lex_.c", "S\n");
  finish("calc.ly2");
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "S\n\n");
  // The scanner's input is gone because its output was merged. The parser's input has no output
  // beside it and stays.
  EXPECT_EQ(files(), (std::vector<std::string>{"calc.cpp", "calc_yacc_.y"}));
}

TEST_F(UnitFileTest, FinishWithNothingLeavesOldResultsAlone) {
  writeFile(dir_ / "calc.h", "old h");
  writeFile(dir_ / "calc.cpp", "old cpp");
  finish("calc.ly2");
  // With no part to merge, neither result is touched, so a repeated finish cannot empty the files
  // of an earlier one.
  EXPECT_EQ(readFile(dir_ / "calc.h"), "old h");
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "old cpp");
}

TEST_F(UnitFileTest, FinishLooksOutputsUpUnderTheExtensionsAndTheGivenCase) {
  // The parser's output is looked for under the first extension and the scanner's under the
  // second.
  options_.VavOdidoExtension = "cpp";
  options_.ZedEdodExtension = "cc";
  writeFile(dir_ / "Calc_yacc_.cpp", "P\n");
  writeFile(dir_ / "Calc_yacc_.c", "not this one\n");
  writeFile(dir_ / "Calc_lex_.cc", "S\n");
  // Differs from the file before it only in the case of one letter. The test needs a file system
  // that keeps the two apart.
  writeFile(dir_ / "calc_lex_.cc", "nor this one\n");
  finish("Calc.ly2");
  EXPECT_EQ(readFile(dir_ / "Calc.cpp"), "P\n\nS\n\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"Calc.cpp", "Calc_yacc_.c", "calc_lex_.cc"}));
}

TEST_F(UnitFileTest, FinishThatCannotWriteOrReadDeletesNothing) {
  writeFile(dir_ / "calc_head_.h", "H\n");
  writeFile(dir_ / "calc_decl_.cpp", "D\n");
  // A directory under the result's name makes the write fail.
  fs::create_directory(dir_ / "calc.cpp");
  finish("calc.ly2");
  ASSERT_EQ(notices_.messages.size(), 1u);
  EXPECT_EQ(notices_.messages[0].caption, "エラー");
  EXPECT_NE(notices_.messages[0].text.find(path("calc.cpp")), std::string::npos);
  // The header part has to stay although it was the source file that failed: nothing is deleted
  // until both results are written.
  EXPECT_TRUE(fs::exists(dir_ / "calc_head_.h"));
  EXPECT_TRUE(fs::exists(dir_ / "calc_decl_.cpp"));

  // The merge can be repeated once the obstacle is gone.
  fs::remove(dir_ / "calc.cpp");
  fs::create_directory(dir_ / "calc_impl_.cpp");  // a part that cannot be read
  finish("calc.ly2");
  ASSERT_EQ(notices_.messages.size(), 2u);
  // The messages add up over the calls, so this failure is the second one.
  EXPECT_NE(notices_.messages[1].text.find(path("calc_impl_.cpp")), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "calc_head_.h"));
  // A part that cannot be read stops the merge before the source file is written, so no result
  // appears with that part left out.
  EXPECT_FALSE(fs::exists(dir_ / "calc.cpp"));

  fs::remove(dir_ / "calc_impl_.cpp");
  // The parts kept by the two failures are enough for a complete merge, with no need to split the
  // unit again.
  finish("calc.ly2");
  EXPECT_EQ(notices_.messages.size(), 2u);
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "#include \"calc.h\"\nD\n\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"calc.cpp", "calc.h"}));
}

// A result that cannot be written whole (a full disk, a file size limit) leaves
// the previous one as it was, not cut mid-line, and deletes no part.
TEST_F(UnitFileTest, WriteErrorKeepsThePreviousResultWhole) {
  // Each part fits under the 4096-byte limit set below, but the merge needs 6004 bytes: twice 3000
  // and two line feeds. The limit is thus reached in the middle of the result.
  const std::string part(3000, 'x');
  writeFile(dir_ / "calc_decl_.cpp", part + "\n");
  writeFile(dir_ / "calc_impl_.cpp", part + "\n");
  writeFile(dir_ / "calc.cpp", "previous result\n");
  const auto before = files();
  // The child process takes the file size limit, so the finish after it runs without one. Its
  // notices stay in the child's memory, so the check on the message is made there and only 0 or 1
  // comes back.
  const int status = yarel::test::runInChild(
      [&] {
        finish("calc.ly2");
        return notices_.messages.size() == 1 &&
                       notices_.messages[0].text.find("File too large") != std::string::npos
                   ? 0
                   : 1;
      },
      4096);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "previous result\n");
  EXPECT_EQ(files(), before) << "no part deleted, no temporary file left";

  // The same parts merge in full once the limit is gone, which shows that the failure left them
  // usable.
  finish("calc.ly2");
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), part + "\n\n" + part + "\n\n");
}

// What the split wrote, the merge reads back byte for byte: a unit line that ends
// in CR CR LF keeps its first CR in the section file and in the result.
TEST_F(UnitFileTest, MergeCopiesEveryByteOfItsParts) {
  // The line "int a;" ends in CR CR LF. The split reads the last two bytes as one line feed and
  // keeps the first CR as text.
  split("calc.ly", "@BEGIN_DECLARATION\r\nint a;\r\r\nint b;\r\n@END_DECLARATION\r\n");
  EXPECT_EQ(readFile(dir_ / "calc_decl_.cpp"), "# line 2 \"calc.ly\"\nint a;\r\nint b;\n");
  finish("calc.ly2");
  // The merge must not treat that CR and the line feed after it as another line end to shorten. It
  // adds just its own line feed after the part.
  EXPECT_EQ(readFile(dir_ / "calc.cpp"), "# line 2 \"calc.ly\"\nint a;\r\nint b;\n\n");
}

// A result that is a link to a file elsewhere stays a link; the file it leads to
// gets the result and keeps its mode.
TEST_F(UnitFileTest, ResultsAreWrittenThroughLinks) {
  fs::create_directory(dir_ / "shared");
  writeFile(dir_ / "shared" / "calc.cpp", "old\n");
  // A narrow mode, so that a newly created file with the usual one would be noticed.
  fs::permissions(dir_ / "shared" / "calc.cpp", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("shared/calc.cpp", dir_ / "calc.cpp");
  writeFile(dir_ / "calc_decl_.cpp", "D\n");
  finish("calc.ly2");
  // Renaming a temporary file onto this name would replace the link and leave the old text in the
  // shared file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "calc.cpp"));
  EXPECT_EQ(readFile(dir_ / "shared" / "calc.cpp"), "D\n\n");
  EXPECT_EQ(fs::status(dir_ / "shared" / "calc.cpp").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
