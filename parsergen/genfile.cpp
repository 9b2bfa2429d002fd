/*
 * Keeps a text whole in memory: a read file is loaded at construction, a created file gathers text
 * that flush writes out, and a memory text has no stream. Line ends in memory are LF; flush
 * restores CR LF on Windows. The destructor discards the result of close, so a caller that needs
 * it calls close first.
 */
#include "genfile.h"

#include <cerrno>
#include <cstring>

namespace VerezAdavo {

namespace {

// Whole-file read; CR LF becomes LF, a lone CR stays.
bool readWhole(const std::string& name, std::string& data, std::string& error) {
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::string raw;
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) raw.append(chunk, n);
  const bool failed = std::ferror(in) != 0;
  // Saved before fclose, which may change errno.
  const int readErrno = errno;
  std::fclose(in);
  if (failed) {
    error = std::strerror(readErrno);
    return false;
  }
  data.clear();
  data.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // For "a\r\r\n" the first CR stays and the second goes, giving "a\r\n".
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    data.push_back(raw[i]);
  }
  return true;
}

}  // namespace

GenFile::GenFile(int mode, const std::string& name) : mode_(mode), name_(name) {
  if (mode & kMemory) {
    ok_ = true;
  } else if (mode & kRead) {
    ok_ = readWhole(name, data_, error_);
  } else {
    stream_ = std::fopen(name.c_str(), "wb");
    ok_ = stream_ != nullptr;
    if (!ok_) error_ = std::strerror(errno);
  }
}

GenFile::~GenFile() { close(); }

void GenFile::rewind() {
  pos_ = 0;
  lastWasEnd_ = false;
}

void GenFile::flush() {
  if (!stream_ || data_.empty()) return;
#ifdef _WIN32
  std::string converted;
  converted.reserve(data_.size() + data_.size() / 16);
  for (char c : data_) {
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  const std::string& out = converted;
#else
  const std::string& out = data_;
#endif
  // After one failure nothing more is written, so error_ keeps the first cause.
  if (!writeFailed_ && std::fwrite(out.data(), 1, out.size(), stream_) != out.size()) {
    writeFailed_ = true;
    error_ = std::strerror(errno);
  }
  data_.clear();
}

bool GenFile::close() {
  if (stream_) {
    flush();
    // Bytes still buffered by stdio may fail only here.
    if (std::fclose(stream_) != 0 && !writeFailed_) {
      writeFailed_ = true;
      error_ = std::strerror(errno);
    }
    // Makes a repeated close, such as the destructor's, just return the earlier result.
    stream_ = nullptr;
  }
  return !writeFailed_;
}

}  // namespace VerezAdavo
