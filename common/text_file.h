// Text files of a generator run: the one kind of file through which both
// generators read their inputs and skeletons and write their outputs and reports.
//
// A file is read text (an existing file, read whole when it is opened), create text
// (an output, written through a buffer to a temporary file beside its target and
// put in place only by commit(); see output_file.h) or memory text (a buffer
// without a file, for text that is assembled during the run and copied into the
// output later, such as the action text). Reading turns CR LF into LF; writing
// turns LF into the platform's line end. A file owns its stream, so a run that ends
// in any way leaves no handle open, and an output that was not committed leaves
// no trace.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "output_file.h"

namespace yarel {

// Reads the file `name` whole, its bytes as they are. On failure `errorNumber` is
// the system's reason (ENOENT for a missing file) and `data` is empty; a directory
// opens on some systems and fails only when it is read.
bool ReadFileBytes(const std::string& name, std::string& data, int& errorNumber);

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
  // How far reading has come: the offset in contents() of the next byte.
  std::size_t position() const { return pos_; }
  void rewind() {
    pos_ = 0;
    lastWasEnd_ = false;
  }

  void putc(int c) {
    data_.push_back(static_cast<char>(c));
    if (output_ && data_.size() >= kFlushSize) flush();
  }
  void write(std::string_view text) {
    if (output_ && text.size() >= kFlushSize) {
      // A large text goes to the file as it is, without a copy in the buffer.
      flush();
      store(text);
      return;
    }
    data_.append(text);
    if (output_ && data_.size() >= kFlushSize) flush();
  }
  // The text of a memory file, for a writer that appends much to it in place.
  std::string& memoryText() { return data_; }

  // The line feeds written so far: a writer that names the line it is on in a
  // line directive counts them here, whatever has gone to the disk already.
  std::size_t lineFeedsWritten() const {
    return storedLineFeeds_ + static_cast<std::size_t>(std::count(data_.begin(), data_.end(), '\n'));
  }

  // Everything read (read files) or written so far (memory files).
  const std::string& contents() const { return data_; }
  // Drops the contents of a memory file.
  void clear() {
    data_.clear();
    rewind();
  }

  // Writes what is buffered to disk and closes the stream. Safe to call twice.
  // False when anything written could not be stored; error() tells why. An output
  // is not in place yet after close(): only commit() puts it there.
  bool close();
  bool isOpen() const { return ok_ && !closed_; }
  // Outputs: close(), then replace the target with the file. False, with the target
  // as it was, when the file is not whole or cannot be put in place.
  bool commit();

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  void flush();
  void store(std::string_view text);

  Kind kind_;
  std::string name_;
  std::string data_;
  std::size_t pos_ = 0;
  std::size_t storedLineFeeds_ = 0;  // in what went to the disk
  bool lastWasEnd_ = false;
  std::unique_ptr<OutputFile> output_;  // create text only
  bool ok_ = false;
  bool closed_ = false;
  bool writeFailed_ = false;
  std::string error_;
};

}  // namespace yarel
