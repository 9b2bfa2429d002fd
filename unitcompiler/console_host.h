// The compile driver's host on a console: messages windows that print their run
// when it ends, message boxes on standard error, and an event loop that ticks the
// driver and runs its completion steps until every file has been handled.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "compile_driver.h"

namespace yarel {

class ConsoleHost : public DriverServices {
 public:
  ConsoleHost(GeneratorOptions options, bool showProgress);

  GeneratorOptions currentOptions() override { return options_; }
  void setProgressText(const std::string& text) override;
  void showMessage(const std::string& text, const std::string& caption) override;
  std::shared_ptr<MessagesWindow> newMessagesWindow() override;
  void wakeOwner() override;

  // Hands each file to the driver as one drop, in order, then runs the driver until
  // nothing runs and nothing waits.
  void compile(CompileDriver& driver, const std::vector<std::string>& paths);

  // A run failed or an error was reported.
  bool anyFailure() const { return anyFailure_; }

 private:
  class Window;

  GeneratorOptions options_;
  bool showProgress_;
  bool anyFailure_ = false;

  std::mutex wakeMutex_;
  std::condition_variable wakeSignal_;
  bool woken_ = false;
};

}  // namespace yarel
