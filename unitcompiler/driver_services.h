// What the unit compiler needs from the program around it. The desktop program
// implements these with widgets and its event loop, yarelc with the console; the
// driver and the unit splitter only ever talk to these interfaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "generator_options.h"
#include "message_list.h"

namespace yarel {

// A file waiting for its turn: a full path and, for the section files a unit was
// split into, the name of that unit (shown by the generator in place of the
// section file's own name). Entries are taken first in, first out.
struct QueueEntry {
  std::string path;
  std::string unitSourceName;

  bool operator==(const QueueEntry&) const = default;
};

// Texts shown to the user.
class UserNotices {
 public:
  virtual ~UserNotices() = default;
  // Shows the progress text at once: the splitter sets it and then works for a
  // while without returning to the event loop.
  virtual void setProgressText(const std::string& text) = 0;
  // A modal message with one OK button; returns when the user has confirmed it.
  virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};

// One generator run as the user sees it. The driver fills OptList (never shown)
// before the run; the worker appends every message of the generator and then one
// result line to ErrList while the program may already show it (MessageList is
// safe for that). The window may not be closed while its run goes on.
class MessagesWindow {
 public:
  virtual ~MessagesWindow() = default;

  std::vector<std::string> OptList;  // the generator's argument list, one word per item
  MessageList ErrList;               // the generator's messages, then the result line

  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) {
    caption_ = std::move(caption);
    captionChanged();
  }
  bool running() const { return running_; }
  bool closeEnabled() const { return closeEnabled_; }
  // The outcome of the finished run; meaningful once closeEnabled() is true.
  bool succeeded() const { return succeeded_; }
  // Whether a request to close the window is granted: never while the run goes on.
  bool mayClose() const { return !running_; }

 protected:
  virtual void captionChanged() {}
  // The run has ended and its result line is in ErrList; closing is allowed now.
  virtual void runFinished() {}

 private:
  friend class CompileDriver;
  void startRun() { running_ = true; }
  void finishRun(bool succeeded) {
    succeeded_ = succeeded;
    closeEnabled_ = true;
    running_ = false;
    runFinished();
  }

  std::string caption_;
  bool running_ = false;
  bool closeEnabled_ = false;
  bool succeeded_ = false;
};

// Everything the driver asks of its host. All calls come on the owning thread
// except wakeOwner, which the worker calls.
class DriverServices : public UserNotices {
 public:
  // The option settings as they stand now; every job reads them at its start.
  virtual GeneratorOptions currentOptions() = 0;
  // A new messages window, shown at once and kept by the host until the user closes it.
  virtual std::shared_ptr<MessagesWindow> newMessagesWindow() = 0;
  // Called from the worker thread when its run has ended: the host is to call
  // CompileDriver::runCompletionSteps() on the owning thread soon (the worker
  // waits for that). Must not block.
  virtual void wakeOwner() = 0;
};

}  // namespace yarel
