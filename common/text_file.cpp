// Text files: opening, buffered writing, chunked line reading and closing.
#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace yarel {

bool ReadFileBytes(const std::string& name, std::string& data, int& errorNumber) {
  data.clear();
  // Binary mode keeps the bytes as stored; in text mode Windows would translate line ends itself.
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (!in) {
    errorNumber = errno;
    return false;
  }
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.append(chunk, n);
  // fread returns 0 both at the end and on an error, so ferror decides. errno is saved before
  // fclose can change it.
  const bool failed = std::ferror(in) != 0;
  errorNumber = failed ? errno : 0;
  std::fclose(in);
  // A partial read is dropped so that a caller never sees half a file.
  if (failed) data.clear();
  return !failed;
}

namespace {

// Whole-file read; CR LF becomes LF, a lone CR stays.
bool readWhole(const std::string& name, std::string& data, std::string& error) {
  int errorNumber = 0;
  if (!ReadFileBytes(name, data, errorNumber)) {
    error = std::strerror(errorNumber);
    return false;
  }
  // Most files have no CR at all and are taken as they were read; the others
  // close up in place over the CR of each CR LF.
  const std::size_t firstCr = data.find('\r');
  if (firstCr != std::string::npos) {
    // kept is the write position and never passes i, so no unread byte is overwritten. "a\r\nb\rc"
    // starts at 1, skips that CR, and shrinks from 6 bytes to "a\nb\rc" with 5.
    std::size_t kept = firstCr;
    for (std::size_t i = firstCr; i < data.size(); ++i) {
      if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
      data[kept++] = data[i];
    }
    data.resize(kept);
  }
  return true;
}

}  // namespace

TextFile::TextFile(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {
  // The system would see only the part before a NUL byte: another file.
  if (kind_ != Kind::kMemory && name_.find('\0') != std::string::npos) {
    error_ = "invalid file name";
    return;
  }
  switch (kind_) {
    case Kind::kMemory:
      ok_ = true;
      break;
    case Kind::kRead:
      ok_ = readWhole(name_, data_, error_);
      break;
    case Kind::kCreate:
      output_ = std::make_unique<OutputFile>(name_);
      ok_ = output_->ok();
      if (!ok_) {
        error_ = output_->error();
        // Without an output_, later flush() calls do nothing and commit() returns false.
        output_.reset();
      }
      break;
  }
}

// Closing does not commit: an uncommitted output is removed when output_ is destroyed afterwards.
TextFile::~TextFile() { close(); }

bool TextFile::getChunk(std::string& chunk, std::size_t limit) {
  chunk.clear();
  if (pos_ >= data_.size()) return false;
  // With a limit of 4, "abcdef\n" comes back as "abcd" and then "ef\n". A limit of 0 would return
  // true without advancing.
  const std::size_t end = std::min(data_.size(), pos_ + limit);
  const void* feed = std::memchr(data_.data() + pos_, '\n', end - pos_);
  const std::size_t stop = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - data_.data()) + 1 : end;
  chunk.assign(data_, pos_, stop - pos_);
  pos_ = stop;
  lastWasEnd_ = false;
  return true;
}

void TextFile::flush() {
  // Memory and read files have no output_, so their data_ stays whole.
  if (!output_ || data_.empty()) return;
  store(data_);
  data_.clear();
}

void TextFile::store(std::string_view text) {
  // Counted before conversion and before the buffer is cleared, so lineFeedsWritten() neither
  // misses nor repeats a line.
  storedLineFeeds_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
#ifdef _WIN32
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  const std::string_view out = converted;
#else
  const std::string_view out = text;
#endif
  // After the first failure nothing more is sent, and error_ keeps the original reason.
  if (!writeFailed_ && !output_->write(out)) {
    writeFailed_ = true;
    error_ = output_->error();
  }
}

bool TextFile::close() {
  if (output_ && !closed_) {
    // The buffer must go out first, because finish() closes the descriptor.
    flush();
    if (!output_->finish() && !writeFailed_) {
      writeFailed_ = true;
      error_ = output_->error();
    }
  }
  closed_ = true;
  return !writeFailed_;
}

bool TextFile::commit() {
  if (!output_) return false;
  // close() pushes out the buffered tail; renaming without it could put a truncated file in place.
  if (!close()) return false;
  if (!output_->commit()) {
    // Remembered so that a later close() also returns false.
    writeFailed_ = true;
    error_ = output_->error();
    return false;
  }
  return true;
}

}  // namespace yarel
