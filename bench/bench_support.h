// What the benchmark programs share: a scratch directory for their files, and a
// main that runs the benchmarks with memory behaving as in the generator
// programs (freed memory stays with the process), so the figures are those of
// the work and not of the system handing out fresh pages.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "generator_program.h"

namespace yarel::bench {

// A directory of its own under the system's temporary directory, removed with
// everything in it when the object goes.
class Scratch {
 public:
  explicit Scratch(const std::string& prefix) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(now));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

inline int RunBenchmarks(int argc, char** argv) {
  KeepFreedMemoryForTheRun();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace yarel::bench

// The benchmark program's main.
#define YAREL_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return yarel::bench::RunBenchmarks(argc, argv); }
