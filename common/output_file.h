// Output files that replace what they are written over only when they are whole.
//
// Every file our programs write next to the user's sources is written under a
// temporary name beside its target and renamed over the target only when the
// writer commits it; a writer that is destroyed without committing removes its own
// temporary file and nothing else. A failed run therefore leaves every existing
// file as it was, and an interrupted one at worst leaves a hidden temporary file
// beside the target.
//
// What the target name stands for is respected:
// - a symbolic link is written through: the file it leads to is replaced and the
//   link stays a link;
// - an existing file keeps its permission bits (and, where the system allows it,
//   its owner and group); a file the user may not write is not replaced;
// - a target that is not a plain file (a device such as /dev/null, a pipe) is
//   written directly and never renamed over or removed;
// - a directory is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yarel {

class OutputFile {
 public:
  // Durable files are flushed to the disk before they are renamed into place (for
  // the settings, which nothing regenerates); generator outputs are not.
  enum class Durability { kOrdinary, kDurable };

  // Prepares the temporary file; check ok() afterwards, error() tells why it failed.
  explicit OutputFile(std::string name, Durability durability = Durability::kOrdinary);
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return ok_; }
  // The system's text for the first failure.
  const std::string& error() const { return error_; }
  // The name the file was asked for, and the file that is actually replaced (the
  // end of a chain of symbolic links).
  const std::string& name() const { return name_; }
  const std::string& target() const { return target_; }

  // Appends to the file. A failure is remembered: write() and finish() return false
  // from then on, and commit() refuses.
  bool write(std::string_view data);
  // Closes the temporary file. False when anything written could not be stored.
  // Safe to call twice.
  bool finish();
  // finish(), then puts the file in place of its target. False, with the target as
  // it was, when the file is not whole or cannot be put in place.
  bool commit();
  bool committed() const { return committed_; }

 private:
  void fail(int errorNumber);
  void discard();

  std::string name_;
  std::string target_;
  std::string temporary_;  // empty when writing the target directly
  Durability durability_;
  int fd_ = -1;
  bool ok_ = false;
  bool failed_ = false;
  bool finished_ = false;
  bool committed_ = false;
  std::string error_;
};

// True when writing `a` and `b` would touch the same file, or when one of them is
// read and the other written: the same file on disk when both exist (however they
// are spelled, through links or other directories), else the same path once links
// are followed and the path is made absolute.
bool SameFile(const std::string& a, const std::string& b);

// The file that writing `name` replaces: symbolic links followed to their end
// (relative links against the directory of the link). Returns `name` unchanged
// when it is no link; an empty text with `error` set when the chain does not end.
std::string FollowLinks(const std::string& name, std::string& error);

}  // namespace yarel
