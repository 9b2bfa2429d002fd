// The compile driver: turns dropped files into generator runs, one at a time.
//
// Every dropped file goes to CompileFile. While a generator runs, files wait in the
// pending-file queue; the host calls ExecuteTimerTimer every 100 ms, which hands
// the next waiting file to CompileFile once the generator has finished. A scanner
// (".l") or parser (".y") job gets a messages window with its argument list and
// runs its generator on a worker thread; a unit (".ly") is split at once and its
// section files and finishing entry (".ly2") join the queue.
//
// Everything here, except the worker's generator call, runs on the owning thread
// (the thread that created the driver): the busy flag, the queue and the windows'
// run state are touched nowhere else. The worker hands its end back through
// DriverServices::wakeOwner, and the host answers with runCompletionSteps().
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver_services.h"
#include "file_names.h"
#include "job_arguments.h"

namespace yarel {

inline constexpr const char* kSuccessLine = "[結果：成功]";
inline constexpr const char* kFailureLine = "[結果：失敗]";
// How often the host calls ExecuteTimerTimer.
inline constexpr std::chrono::milliseconds kExecuteTimerInterval{100};

// The generator entries a driver calls: the built-in ones, or stand-ins in tests.
struct GeneratorEntries {
  using Entry = std::function<bool(const std::vector<std::string>& arguments, MessageList& messages,
                                   std::string_view unitSourceName)>;
  Entry scanner;
  Entry parser;

  static GeneratorEntries BuiltIn();
};

class CompileDriver {
 public:
  // `services` must outlive the driver.
  explicit CompileDriver(DriverServices& services, GeneratorEntries generators = GeneratorEntries::BuiltIn());
  // Waits for a running generator to end and completes its run.
  ~CompileDriver();
  CompileDriver(const CompileDriver&) = delete;
  CompileDriver& operator=(const CompileDriver&) = delete;

  // Handles one file: a drop, or an entry taken from the queue. `path` is a full
  // path; `unitSourceName` names the unit a section file came from.
  void CompileFile(const std::string& path, const std::string& unitSourceName = {});

  // The 100 ms tick: when no generator runs, clears the progress text and hands the
  // next waiting file to CompileFile.
  void ExecuteTimerTimer();

  // Runs the completion step of a worker that asked for it (see
  // DriverServices::wakeOwner); does nothing otherwise.
  void runCompletionSteps();

  // Ends the session's compiling when the program is closing: the waiting files
  // are dropped and no file is taken from now on, neither a drop nor what a split
  // in progress would queue. A generator that runs goes on to its end and
  // completes as usual.
  void stopTakingFiles();
  bool takingFiles() const { return !stopped_; }

  bool busy() const { return busy_; }
  const std::deque<QueueEntry>& queue() const { return queue_; }
  // No generator runs, no file waits and no file is being handled.
  bool idle() const { return !busy_ && !handling_ && queue_.empty(); }

 private:
  void handleFile(const std::string& path, const std::string& unitSourceName);
  void startJob(FileAction action, const std::string& fileName, const std::string& unitSourceName);
  void runWorker(GeneratorEntries::Entry generator, MessagesWindow* window,
                 std::string unitSourceName);
  void completeRun(bool succeeded);

  DriverServices& services_;
  GeneratorEntries generators_;

  // Owning thread only.
  bool busy_ = false;
  bool handling_ = false;  // a file is being handled (a split may show a message meanwhile)
  bool stopped_ = false;   // stopTakingFiles was called
  std::deque<QueueEntry> queue_;
  std::shared_ptr<MessagesWindow> runningWindow_;
  std::thread worker_;

  // The hand-off between the worker and the owning thread.
  std::mutex handoffMutex_;
  std::condition_variable handoffChanged_;
  bool completionRequested_ = false;
  bool completionDone_ = false;
  bool workerSucceeded_ = false;
};

}  // namespace yarel
