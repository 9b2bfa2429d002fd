// Generator files of a parser generator run: the shared text files, opened by the
// mode bits the run's file roles are described in (read text 1 + 4, create text
// 2 + 4, memory text 8 + 4).
#pragma once

#include <string>

#include "text_file.h"

namespace VerezAdavo {

class GenFile : public yarel::TextFile {
 public:
  enum Mode : int { kRead = 1, kCreate = 2, kText = 4, kMemory = 8 };

  GenFile(int mode, const std::string& name) : TextFile(kindOf(mode), name) {}

 private:
  static Kind kindOf(int mode) {
    if (mode & kMemory) return Kind::kMemory;
    return (mode & kRead) ? Kind::kRead : Kind::kCreate;
  }
};

}  // namespace VerezAdavo
