// Generator files: the one kind of file through which every phase of a parser
// generator run reads and writes text.
//
// A file is read text (an existing file, read whole at open), create text (a new
// file, written through a buffer) or memory text (a buffer without a name, for the
// texts that are assembled during the run and copied into the parser file at its
// end). Reading turns CR LF into LF; writing turns LF into the platform's line end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace VerezAdavo {

class GenFile {
 public:
  enum Mode : int { kRead = 1, kCreate = 2, kText = 4, kMemory = 8 };

  // Opens the file; check ok() afterwards, error() tells why it failed.
  GenFile(int mode, const std::string& name);
  ~GenFile();
  GenFile(const GenFile&) = delete;
  GenFile& operator=(const GenFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  int mode() const { return mode_; }

  // The next byte 0..255, or -1 at the end of the data.
  int getc() {
    if (pos_ < data_.size()) {
      lastWasEnd_ = false;
      return static_cast<unsigned char>(data_[pos_++]);
    }
    lastWasEnd_ = true;
    return -1;
  }
  // Steps back one byte; no effect when the last read hit the end.
  void ungetc() {
    if (!lastWasEnd_ && pos_ > 0) --pos_;
  }
  void putc(int c) {
    data_.push_back(static_cast<char>(c));
    if (stream_ && data_.size() >= kFlushSize) flush();
  }
  void write(std::string_view text) {
    data_.append(text);
    if (stream_ && data_.size() >= kFlushSize) flush();
  }
  void rewind();
  // Everything written so far (memory files) or everything read (read files).
  const std::string& contents() const { return data_; }
  // Writes buffered output of a created file to disk and closes it. Safe to call
  // twice. False when anything written could not be stored; error() tells why.
  bool close();

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  void flush();

  int mode_;
  std::string name_;
  std::string data_;
  std::size_t pos_ = 0;
  bool lastWasEnd_ = false;
  std::FILE* stream_ = nullptr;
  bool ok_ = false;
  bool writeFailed_ = false;
  std::string error_;
};

}  // namespace VerezAdavo
