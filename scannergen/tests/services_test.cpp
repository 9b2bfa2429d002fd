// Services of a run that the phases call: the table writers, the skeleton and
// action text copies, and the messages for sizes no table can have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "genfile.h"
#include "message_list.h"
#include "run.h"

namespace {

using VeduDaviz::ExitEnd;
using VeduDaviz::GenFile;
using ScanRun = VeduDaviz::Run;
using Lines = std::vector<std::string>;

// A run whose output is a memory file, as with -t, without any initialisation.
struct MemoryRun {
  // Members are built in declaration order, so messages exists before it is handed to run and
  // outlives it. The output has to be set by hand, as no initialisation step opens one here.
  MemoryRun() : run(messages, {}) { run.output = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string()); }
  const std::string& text() const { return run.output->contents(); }
  yarel::MessageList messages;
  ScanRun run;
};

// The loop writes 97, 197 up to 1097. A full line keeps its comma after the tenth number, while
// the last number of the table gets none, so commas depend on another number following.
TEST(TableWriters, ElevenNumbersMakeTwoLines) {
  MemoryRun m;
  for (int i = 1; i <= 11; ++i) m.run.write_number(i * 100 - 3);
  m.run.data_end();
  EXPECT_EQ(m.text(),
            "       97,  197,  297,  397,  497,  597,  697,  797,  897,  997,\n"
            "     1097\n"
            "    } ;\n");
}

// 101 numbers make ten full lines, one empty line, a line for the last number and the closing
// line, 13 in all.
TEST(TableWriters, EveryTenthLineIsFollowedByAnEmptyLine) {
  MemoryRun m;
  for (int i = 0; i < 101; ++i) m.run.write_number(0);
  m.run.data_end();
  std::vector<std::string> lines;
  std::string line;
  for (char c : m.text()) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  ASSERT_EQ(lines.size(), 13u);
  // Four blanks of indent, ten fields of width five, nine commas between them and one at the end
  // give 64 characters.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[i].size(), 4u + 10 * 5 + 9 + 1) << i;  // ten numbers and a comma
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "        0");
  EXPECT_EQ(lines[12], "    } ;");
}

// Closing a table must also reset the position in the line; otherwise the next first number would
// start with a comma instead of the indent. A table without numbers is just its closing line.
TEST(TableWriters, DataEndStartsTheNextTableAfresh) {
  MemoryRun m;
  m.run.data_end();
  for (int i = 0; i < 3; ++i) m.run.write_number(i);
  m.run.data_end();
  m.run.write_number(-5);
  m.run.data_end();
  EXPECT_EQ(m.text(),
            "    } ;\n"
            "        0,    1,    2\n"
            "    } ;\n"
            "       -5\n"
            "    } ;\n");
}

// Unlike single numbers, each pair ends with a comma, also the last one before the closing line.
TEST(TableWriters, PairsFiveToALine) {
  MemoryRun m;
  for (int i = 1; i <= 6; ++i) m.run.write_pair(i, 10 * i);
  m.run.data_end();
  EXPECT_EQ(m.text(),
            "      1,    10,      2,    20,      3,    30,      4,    40,      5,    50,\n"
            "      6,    60,\n"
            "    } ;\n");
}

// Only a line that begins with %% ends a section, so a lone % and an indented %% are copied. The
// marker line is consumed with any text after it, and the next call goes on behind it.
TEST(SectionCopy, StopsAtEachMarkerLine) {
  MemoryRun m;
  GenFile skeleton(GenFile::Kind::kMemory, {});
  skeleton.write("one\n%\n %%\n%%\ntwo\n%% marker with text\nthree");
  m.run.skeleton = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
  m.run.skeleton->write(skeleton.contents());
  m.run.skeleton_section_copy();
  EXPECT_EQ(m.text(), "one\n%\n %%\n");
  m.run.skeleton_section_copy();
  EXPECT_EQ(m.text(), "one\n%\n %%\ntwo\n");
  m.run.skeleton_section_copy();
  EXPECT_EQ(m.text(), "one\n%\n %%\ntwo\nthree");
  m.run.skeleton_section_copy();  // at the end: nothing more
  EXPECT_EQ(m.text(), "one\n%\n %%\ntwo\nthree");
}

TEST(SectionCopy, LongLinesAreReadInChunksOf511) {
  const std::string longLine(600, 'x');
  GenFile out(GenFile::Kind::kMemory, {});
  GenFile in(GenFile::Kind::kMemory, {});
  in.write(longLine + "\n%%\n");
  // True means that the copy stopped at a marker, even when nothing follows it. The 600 characters
  // arrive as chunks of 511 and 89 and must join without a break.
  EXPECT_TRUE(VeduDaviz::copy_section(in, out));
  EXPECT_EQ(out.contents(), longLine + "\n");

  // Every chunk is tested for the marker, also one that continues a line.
  const std::string head(511, 'y');
  GenFile out2(GenFile::Kind::kMemory, {});
  GenFile in2(GenFile::Kind::kMemory, {});
  // The first chunk is exactly the 511 y, so the second begins with %% and counts as a marker
  // although it stands in the middle of a line.
  in2.write(head + "%%tail\nafter\n");
  EXPECT_TRUE(VeduDaviz::copy_section(in2, out2));
  EXPECT_EQ(out2.contents(), head);
  // False reports the end of the input; the text before it has been copied all the same.
  EXPECT_FALSE(VeduDaviz::copy_section(in2, out2));
  EXPECT_EQ(out2.contents(), head + "after\n");
}

// Action text follows the same marker rule as the skeleton, and the second call resumes where the
// first one stopped.
TEST(SectionCopy, ActionTextIsCopiedFromMemory) {
  MemoryRun m;
  m.run.actionText = std::make_unique<GenFile>(GenFile::Kind::kMemory, std::string());
  m.run.actionText->write("case 1:\nECHO;\n%%\ncase 2:\n");
  m.run.action_text_copy();
  EXPECT_EQ(m.text(), "case 1:\nECHO;\n");
  m.run.action_text_copy();
  EXPECT_EQ(m.text(), "case 1:\nECHO;\ncase 2:\n");
}

// Calls `step` on a fresh run and returns the run's exit status and messages.
template <typename Step>
std::pair<int, Lines> ending(Step step) {
  // Declared outside the inner block so that the lines are read after the run has been destroyed.
  yarel::MessageList messages;
  // Stays -1 when the step returns without ending the run, which matches none of the expected
  // results, as those are 0 or 1.
  int status = -1;
  {
    ScanRun run(messages, {});
    try {
      step(run);
    } catch (const ExitEnd& exit) {
      status = exit.status;
    }
  }
  return {status, messages.lines()};
}

// ending() catches ExitEnd alone, so a std::bad_alloc from the huge requests would escape and fail
// the test. The refusal has to arrive as a message with status 1.
TEST(Allocation, SizesNoTableCanHaveAreRefused) {
  std::vector<int> block;
  const std::string prefix = "ZedEdod: fatal internal error, ";
  using Result = std::pair<int, Lines>;
  EXPECT_EQ(ending([&](ScanRun& r) { r.allocate_array(block, 0); }),
            (Result{1, {prefix + "request for < 1 byte in allocate_array()"}}));
  EXPECT_EQ(ending([&](ScanRun& r) { r.allocate_array(block, 1LL << 40); }),
            (Result{1, {prefix + "memory allocation failed in allocate_array()"}}));
  EXPECT_EQ(ending([&](ScanRun& r) { r.reallocate_array(block, -3); }),
            (Result{1, {prefix + "attempt to increase array size by less than 1 byte"}}));
  EXPECT_EQ(ending([&](ScanRun& r) { r.reallocate_array(block, 1LL << 40); }),
            (Result{1, {prefix + "attempt to increase array size failed"}}));
}

TEST(Allocation, BlocksAreZeroFilledAndKeepTheirContentsWhenGrown) {
  yarel::MessageList messages;
  ScanRun run(messages, {});
  std::vector<int> block{9, 9};
  // Allocating discards the old 9, 9, while growing keeps the contents and fills only the new
  // elements with zeros.
  run.allocate_array(block, 4);
  EXPECT_EQ(block, (std::vector<int>{0, 0, 0, 0}));
  block[3] = 7;
  run.reallocate_array(block, 6);
  EXPECT_EQ(block, (std::vector<int>{0, 0, 0, 7, 0, 0}));
  EXPECT_EQ(run.copy_string("name"), "name");
  EXPECT_TRUE(messages.lines().empty());
}

TEST(Messages, ErrorsCarryTheProgramName) {
  using Result = std::pair<int, Lines>;
  EXPECT_EQ(ending([](ScanRun& r) { r.error_with_number("input rules are too complicated (>= %d NFA states)", 32000); }),
            (Result{1, {"ZedEdod: input rules are too complicated (>= 32000 NFA states)"}}));
  // Longer than a typical fixed message buffer, to show that the text is not cut.
  const std::string longText(2000, 'w');
  EXPECT_EQ(ending([&](ScanRun& r) { r.error_with_string("bad %s", longText); }),
            (Result{1, {"ZedEdod: bad " + longText}}));
  // Text without a newline is held until a later message completes the line, and these messages
  // carry no program name. Ending with status 0 also goes through ExitEnd.
  EXPECT_EQ(ending([](ScanRun& r) {
              r.message_text("two ");
              r.message("%s\nlines\n", "pieces");
              r.end_run(0);
            }),
            (Result{0, {"two pieces", "lines"}}));
}

}  // namespace
