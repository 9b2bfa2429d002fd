// ConsoleHost: the driver's services on standard output and standard error.
#include "console_host.h"

namespace yarel {

// Prints its run, under a heading with the input file's name, when the run ends.
class ConsoleHost::Window : public MessagesWindow {
 public:
  explicit Window(ConsoleHost& host) : host_(host) {}

 protected:
  void runFinished() override {
    std::printf("=== %s\n", caption().c_str());
    for (const std::string& line : ErrList.lines()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!succeeded()) host_.anyFailure_ = true;
  }

 private:
  ConsoleHost& host_;
};

ConsoleHost::ConsoleHost(GeneratorOptions options, bool showProgress)
    : options_(std::move(options)), showProgress_(showProgress) {}

void ConsoleHost::setProgressText(const std::string& text) {
  if (showProgress_ && !text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleHost::showMessage(const std::string& text, const std::string& caption) {
  // Every message the driver shows reports something that went wrong.
  std::fflush(stdout);
  std::fprintf(stderr, "yarelc: %s: %s\n", caption.c_str(), text.c_str());
  anyFailure_ = true;
}

std::shared_ptr<MessagesWindow> ConsoleHost::newMessagesWindow() { return std::make_shared<Window>(*this); }

void ConsoleHost::wakeOwner() {
  {
    std::lock_guard lock(wakeMutex_);
    woken_ = true;
  }
  wakeSignal_.notify_one();
}

void ConsoleHost::compile(CompileDriver& driver, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) driver.CompileFile(path);
  while (!driver.idle()) {
    if (driver.busy()) {
      std::unique_lock lock(wakeMutex_);
      wakeSignal_.wait_for(lock, kExecuteTimerInterval, [this] { return woken_; });
      woken_ = false;
      lock.unlock();
      driver.runCompletionSteps();
    }
    // Nobody watches a console build, so the next file starts as soon as it may
    // instead of on a 100 ms beat; the tick itself is the same.
    driver.ExecuteTimerTimer();
  }
}

}  // namespace yarel
