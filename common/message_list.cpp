/*
 * Collects message lines under a mutex and cuts streamed text into such lines. Readers get copies,
 * so later appends cannot disturb them.
 */
#include "message_list.h"

#include <utility>

namespace yarel {

void MessageList::append(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

void MessageList::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::size_t MessageList::size() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::vector<std::string> MessageList::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> MessageList::linesFrom(std::size_t first) const {
  std::lock_guard lock(mutex_);
  // Guards the iterator below, which may not pass the end.
  if (first >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end()};
}

void MessageLineWriter::write(std::string_view text) {
  for (char c : text) {
    if (c == '\n') {
      // A line may arrive over several calls; an empty one is appended too.
      list_.append(std::move(pending_));
      pending_.clear();
    } else {
      pending_.push_back(c);
    }
  }
}

// Delivers a last line that had no line feed; a second call adds nothing.
void MessageLineWriter::flushPending() {
  if (pending_.empty()) return;
  list_.append(std::move(pending_));
  pending_.clear();
}

}  // namespace yarel
