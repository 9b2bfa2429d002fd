// Text files of a generator run: the one kind of file through which both
// generators read their inputs and skeletons and write their outputs and reports.
//
// A file is read text (an existing file, read whole when it is opened), create text
// (a new or truncated file on disk, written through a buffer) or memory text (a
// buffer without a file, for text that is assembled during the run and copied
// into the output later, such as the action text). Reading turns CR LF into LF;
// writing turns LF into the platform's line end. A file owns its stream, so a run
// that ends in any way leaves no handle open.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace yarel {

class TextFile {
 public:
  enum class Kind { kRead, kCreate, kMemory };

  // Opens the file; check ok() afterwards, error() tells why it failed.
  TextFile(Kind kind, std::string name);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }

  // The next byte 0..255, or -1 at the end of the data.
  int getc() {
    if (pos_ < data_.size()) {
      lastWasEnd_ = false;
      return static_cast<unsigned char>(data_[pos_++]);
    }
    lastWasEnd_ = true;
    return -1;
  }
  // Steps back one byte; no effect after a read that hit the end.
  void ungetc() {
    if (!lastWasEnd_ && pos_ > 0) --pos_;
  }
  // Reads the next chunk of a line: up to `limit` characters, ending early after a
  // line feed. False at the end of the data.
  bool getChunk(std::string& chunk, std::size_t limit);
  void rewind() {
    pos_ = 0;
    lastWasEnd_ = false;
  }

  void putc(int c) {
    data_.push_back(static_cast<char>(c));
    if (stream_ && data_.size() >= kFlushSize) flush();
  }
  void write(std::string_view text) {
    if (stream_ && text.size() >= kFlushSize) {
      // A large text goes to the file as it is, without a copy in the buffer.
      flush();
      store(text);
      return;
    }
    data_.append(text);
    if (stream_ && data_.size() >= kFlushSize) flush();
  }
  // The text of a memory file, for a writer that appends much to it in place.
  std::string& memoryText() { return data_; }

  // Everything read (read files) or written so far (memory files).
  const std::string& contents() const { return data_; }
  // Drops the contents of a memory file.
  void clear() {
    data_.clear();
    rewind();
  }

  // Writes what is buffered to disk and closes the stream. Safe to call twice.
  // False when anything written could not be stored; error() tells why.
  bool close();
  bool isOpen() const { return ok_ && !closed_; }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  void flush();
  void store(std::string_view text);

  Kind kind_;
  std::string name_;
  std::string data_;
  std::size_t pos_ = 0;
  bool lastWasEnd_ = false;
  std::FILE* stream_ = nullptr;
  bool ok_ = false;
  bool closed_ = false;
  bool writeFailed_ = false;
  std::string error_;
};

}  // namespace yarel
