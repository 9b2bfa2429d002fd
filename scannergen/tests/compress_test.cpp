// Table compression on rows handed over directly: protos and their queue,
// templates, singles, and the jam row.
#include <gtest/gtest.h>

#include <vector>

#include "message_list.h"
#include "phases.h"

namespace {

using namespace VeduDaviz;

// Holds a run with no specification behind it. The tests set the class count by hand, feed rows to
// the compressor and look at the resulting tables.
class CompressTest : public testing::Test {
 protected:
  // Not gtest's SetUp(), which takes no arguments: each test calls this first, with its own class
  // count, before any row is built.
  void setUp(int classes, bool meta) {
    run_.classes.ecCount = classes;
    run_.options.metaEquivalenceClasses = meta;
    grow_state_tables(run_, run_.dfa.stateCapacity);
    init_tables(run_);
  }
  // A row of `classes` transitions to distinct targets from `first` on, none
  // dominant: never a template.
  std::vector<int> distinctRow(int first) const {
    // Classes count from 1 and element 0 stays 0, hence the extra element. With 10 classes,
    // distinctRow(100) holds 101 to 110.
    std::vector<int> row(static_cast<std::size_t>(run_.classes.ecCount) + 1, 0);
    for (int c = 1; c <= run_.classes.ecCount; ++c) row[static_cast<std::size_t>(c)] = first + c;
    return row;
  }
  // Follows the links from the first proto; slot 0 ends the queue.
  int queueLength() const {
    int length = 0;
    for (int slot = run_.compression.firstProto; slot != 0; slot = run_.compression.protoNext[slot]) ++length;
    return length;
  }

  // Must stay ahead of run_, which is constructed from it: members are initialized in the order of
  // their declaration.
  yarel::MessageList messages_;
  VeduDaviz::Run run_{messages_, ""};
};

TEST_F(CompressTest, RowEqualToAProtoStoresNothingOfItsOwn) {
  setUp(10, false);
  const std::vector<int> row = distinctRow(100);
  // After the row come the state, its number of transitions, the most frequent target and how
  // often that occurs: state 1, 10 transitions, target 101 once.
  build_state_row(run_, row, 1, 10, 101, 1);
  build_state_row(run_, row, 2, 10, 101, 1);
  const Compression& c = run_.compression;
  EXPECT_EQ(c.protos, 1);
  EXPECT_EQ(c.def[1], kJamMarker);
  EXPECT_EQ(c.base[2], 0);
  EXPECT_EQ(c.def[2], 1);
  // No table entry may belong to state 2: all its transitions are found through its default, state
  // 1.
  for (int p = 1; p <= c.tableEnd; ++p) EXPECT_NE(c.chk[static_cast<std::size_t>(p)], 2);
}

TEST_F(CompressTest, ProtoQueueKeepsFortyNine) {
  setUp(10, false);
  // Steps of 100 keep the targets of different states apart (101 to 110, 201 to 210), so no row
  // resembles an earlier one and each becomes a proto.
  for (int state = 1; state <= 60; ++state) build_state_row(run_, distinctRow(100 * state), state, 10, 0, 1);
  EXPECT_EQ(run_.compression.protos, 60);
  EXPECT_EQ(queueLength(), 49);
}

TEST_F(CompressTest, WideRowsLeaveRoomForSevenProtos) {
  setUp(256, false);
  // The step is 1000 here because a row spans 256 targets; smaller steps would make rows overlap.
  for (int state = 1; state <= 9; ++state) build_state_row(run_, distinctRow(1000 * state), state, 256, 0, 1);
  EXPECT_EQ(run_.compression.protos, 9);
  EXPECT_EQ(queueLength(), 7);
}

TEST_F(CompressTest, HomogeneousRowBecomesATemplate) {
  setUp(10, true);
  std::vector<int> row(11, 7);
  row[0] = 0;
  row[3] = 0;  // nine transitions to state 7
  build_state_row(run_, row, 1, 9, 7, 9);
  const Compression& c = run_.compression;
  EXPECT_EQ(c.templateCount, 1);
  EXPECT_EQ(c.def[1], -1);  // defaults to template 1
  // Template rows lie one after another, ten entries each, so class i of template 1 is at 1 * 10 +
  // i.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(c.templateRows[static_cast<std::size_t>(10 + i)], i == 3 ? 0 : 7);
  // No automaton was built, so the state count is set by hand before the templates are placed.
  run_.dfa.stateCount = 1;
  place_template_rows(run_);
  EXPECT_EQ(c.metaClassCount, 2);  // the classes with the common target, and class 3
}

TEST_F(CompressTest, SingleTransitionsWaitForTheEnd) {
  setUp(10, false);
  std::vector<int> row(11, 0);
  row[4] = 9;
  build_state_row(run_, row, 1, 1, 9, 1);
  ASSERT_EQ(run_.compression.singles.size(), 1u);
  // The row has been put aside and nothing has entered the table yet.
  EXPECT_EQ(run_.compression.tableEnd, 0);
  flush_single_stack(run_);
  const Compression& c = run_.compression;
  EXPECT_TRUE(c.singles.empty());
  // A transition lies at the base of its state plus its class, here class 4; chk names the owner
  // and nxt the target.
  const int position = c.base[1] + 4;
  EXPECT_EQ(c.chk[static_cast<std::size_t>(position)], 1);
  EXPECT_EQ(c.nxt[static_cast<std::size_t>(position)], 9);
}

TEST_F(CompressTest, JamRowFollowsTheTable) {
  setUp(4, false);
  run_.dfa.stateCount = 3;
  run_.dfa.eobState = 3;
  add_jam_row(run_);
  const Compression& c = run_.compression;
  // The jam state is numbered one past the last state, 3 + 1.
  EXPECT_EQ(c.jamState, 4);
  EXPECT_EQ(c.jamBase, 1);
  EXPECT_EQ(c.nxt[1], 3);  // the end-of-buffer transition
  // The row takes the classes 0 to 4 from base 1, hence positions 1 to 5; position 1 is class 0,
  // the end of the buffer.
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(c.chk[static_cast<std::size_t>(p)], 4);
  EXPECT_EQ(c.tableEnd, 5);
  EXPECT_EQ(c.templateCount, 1);
}

}  // namespace
