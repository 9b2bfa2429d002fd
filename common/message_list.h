// A list of message lines that one thread appends to while another reads it.
//
// A generator run appends its messages from the worker thread while the desktop
// program shows the same list live; the console driver prints it afterwards. Lines
// keep the order in which they were appended, and a reader can ask for the lines
// it has not seen yet without copying the whole list.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace yarel {

class MessageList {
 public:
  MessageList() = default;
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;

  void append(std::string line);
  void clear();

  std::size_t size() const;
  // Every line, in order.
  std::vector<std::string> lines() const;
  // The lines from index `first` on; empty when `first` is at or past the end.
  std::vector<std::string> linesFrom(std::size_t first) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Turns a stream of text into lines of a MessageList: every line feed ends a line
// (which is appended without it); text after the last line feed stays pending, so
// one line can be assembled from several writes.
class MessageLineWriter {
 public:
  explicit MessageLineWriter(MessageList& list) : list_(list) {}

  void write(std::string_view text);
  // Appends the pending text, if there is any, as a last line.
  void flushPending();

 private:
  MessageList& list_;
  std::string pending_;
};

}  // namespace yarel
