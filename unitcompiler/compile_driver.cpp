// CompileDriver: extension dispatch, jobs on the worker thread, the queue and the tick.
#include "compile_driver.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "unit_file.h"
#include "vavodido.h"
#include "zededod.h"

namespace yarel {

namespace {

// Marks a file as being handled for as long as the handling takes.
class HandlingScope {
 public:
  explicit HandlingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~HandlingScope() { flag_ = false; }
  HandlingScope(const HandlingScope&) = delete;
  HandlingScope& operator=(const HandlingScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

GeneratorEntries GeneratorEntries::BuiltIn() {
  return {[](const std::vector<std::string>& arguments, MessageList& messages, std::string_view unitSourceName) {
            return RunScannerGenerator(arguments, messages, unitSourceName);
          },
          [](const std::vector<std::string>& arguments, MessageList& messages, std::string_view unitSourceName) {
            return RunParserGenerator(arguments, messages, unitSourceName);
          }};
}

CompileDriver::CompileDriver(DriverServices& services, GeneratorEntries generators)
    : services_(services), generators_(std::move(generators)) {}

CompileDriver::~CompileDriver() {
  while (worker_.joinable()) {
    {
      std::unique_lock lock(handoffMutex_);
      handoffChanged_.wait(lock, [this] { return completionRequested_; });
    }
    runCompletionSteps();
  }
}

void CompileDriver::CompileFile(const std::string& path, const std::string& unitSourceName) {
  if (stopped_) return;
  // A drop that arrives while another file is still being handled (a nested event
  // loop under a message box) waits too: the handling owns the current directory.
  if (busy_ || handling_) {
    queue_.push_back({path, unitSourceName});
    return;
  }
  HandlingScope scope(handling_);
  handleFile(path, unitSourceName);
}

void CompileDriver::ExecuteTimerTimer() {
  if (busy_ || handling_ || stopped_) return;
  services_.setProgressText("");
  if (queue_.empty()) return;
  const QueueEntry entry = queue_.front();
  {
    HandlingScope scope(handling_);
    handleFile(entry.path, entry.unitSourceName);
  }
  // Whatever the handling queued went to the back, so the front is still this entry
  // (unless the queue was dropped meanwhile).
  if (!stopped_) queue_.pop_front();
}

void CompileDriver::stopTakingFiles() {
  stopped_ = true;
  queue_.clear();
}

void CompileDriver::handleFile(const std::string& path, const std::string& unitSourceName) {
  const FileNameParts parts = SplitFileName(path);
  const FileAction action = ActionForFile(path);

  // The generators and the splitter resolve plain file names against the current
  // directory, so it has to be the file's own; never go on in another one.
  if (!parts.directory.empty()) {
    std::error_code error;
    std::filesystem::current_path(parts.directory, error);
    if (error) {
      if (action != FileAction::kIgnore) {
        services_.showMessage("ディレクトリ \"" + parts.directory + "\" に移動できません。(" + error.message() + ")",
                              "エラー");
      }
      return;
    }
  }

  switch (action) {
    case FileAction::kIgnore:
      return;
    case FileAction::kScannerJob:
    case FileAction::kParserJob:
      startJob(action, parts.name, unitSourceName);
      return;
    case FileAction::kSplitUnit: {
      std::vector<QueueEntry> entries = SplitUnit(path, services_.currentOptions(), services_);
      if (stopped_) return;  // closed while the split showed a message
      for (QueueEntry& entry : entries) queue_.push_back(std::move(entry));
      return;
    }
    case FileAction::kFinishUnit:
      FinishUnit(path, services_.currentOptions(), services_);
      return;
  }
}

void CompileDriver::startJob(FileAction action, const std::string& fileName, const std::string& unitSourceName) {
  const bool scanner = action == FileAction::kScannerJob;
  std::shared_ptr<MessagesWindow> window = services_.newMessagesWindow();
  if (!window) window = std::make_shared<MessagesWindow>();
  const GeneratorOptions options = services_.currentOptions();
  window->OptList = scanner ? ScannerJobArguments(options, fileName) : ParserJobArguments(options, fileName);
  window->setCaption(fileName);

  busy_ = true;
  services_.setProgressText(scanner ? "Compiling zededod unit..." : "Compiling vavodido unit...");
  window->startRun();
  runningWindow_ = window;
  // The generator runs at normal priority: raising it needs privileges on most
  // systems, and a generator run is short.
  try {
    // The worker gets the bare window: runningWindow_ keeps it alive until the
    // completion step, after which the worker no longer touches it, so the window is
    // never destroyed on the worker thread.
    worker_ = std::thread(&CompileDriver::runWorker, this, scanner ? generators_.scanner : generators_.parser,
                          window.get(), unitSourceName);
  } catch (const std::system_error& error) {
    window->ErrList.append(std::string("Yarel: cannot start the generator: ") + error.what());
    window->ErrList.append(kFailureLine);
    completeRun(false);
  }
}

void CompileDriver::runWorker(GeneratorEntries::Entry generator, MessagesWindow* window,
                              std::string unitSourceName) {
  bool succeeded = false;
  try {
    succeeded = generator && generator(window->OptList, window->ErrList, unitSourceName);
  } catch (const std::exception& error) {
    window->ErrList.append(std::string("Yarel: internal error: ") + error.what());
  } catch (...) {
    window->ErrList.append("Yarel: internal error");
  }
  window->ErrList.append(succeeded ? kSuccessLine : kFailureLine);

  std::unique_lock lock(handoffMutex_);
  completionRequested_ = true;
  workerSucceeded_ = succeeded;
  handoffChanged_.notify_all();
  lock.unlock();
  services_.wakeOwner();
  lock.lock();
  handoffChanged_.wait(lock, [this] { return completionDone_; });
}

void CompileDriver::runCompletionSteps() {
  bool succeeded;
  {
    std::lock_guard lock(handoffMutex_);
    if (!completionRequested_) return;
    completionRequested_ = false;
    succeeded = workerSucceeded_;
  }
  completeRun(succeeded);
  {
    std::lock_guard lock(handoffMutex_);
    completionDone_ = true;
  }
  handoffChanged_.notify_all();
  worker_.join();  // the worker only returns now
  std::lock_guard lock(handoffMutex_);
  completionDone_ = false;
}

void CompileDriver::completeRun(bool succeeded) {
  busy_ = false;
  std::shared_ptr<MessagesWindow> window = std::move(runningWindow_);
  runningWindow_.reset();
  if (window) window->finishRun(succeeded);
}

}  // namespace yarel
