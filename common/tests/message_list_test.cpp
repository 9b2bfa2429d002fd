#include "message_list.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(MessageList, ReaderSeesAppendsFromAnotherThreadInOrder) {
  yarel::MessageList list;
  constexpr int kLines = 20000;
  std::thread writer([&] {
    for (int i = 0; i < kLines; ++i) list.append(std::to_string(i));
  });
  // Read while the writer runs: every batch continues exactly where the last ended.
  std::size_t seen = 0;
  while (seen < kLines) {
    for (const std::string& line : list.linesFrom(seen)) {
      ASSERT_EQ(line, std::to_string(seen));
      ++seen;
    }
  }
  writer.join();
  EXPECT_EQ(list.size(), static_cast<std::size_t>(kLines));
  EXPECT_TRUE(list.linesFrom(kLines).empty());
  EXPECT_TRUE(list.linesFrom(kLines + 5).empty());
}

}  // namespace
