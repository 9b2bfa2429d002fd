// Unit files: splitting a unit into its section files, and merging what the
// generators made of them into <base>.h and <base>.cpp.
//
// A unit holds, between marker lines, a header, declarations, a scanner
// specification, a grammar and implementation code:
//
//   @BEGIN_HEADER ... @END_HEADER                 -> <base>_head_.h
//   @BEGIN_DECLARATION ... @END_DECLARATION       -> <base>_decl_.cpp
//   @BEGIN_LEX ... @END_LEX                       -> <base>_lex_.l   (queued for the scanner)
//   @BEGIN_YACC ... @END_YACC                     -> <base>_yacc_.y  (queued for the parser)
//   @BEGIN_IMPLEMENTATION ... @END_IMPLEMENTATION -> <base>_impl_.cpp
//
// Both operations work in the current directory, which the driver has made the
// unit's directory, and run synchronously on the owning thread.
#pragma once

#include <string>
#include <vector>

#include "driver_services.h"
#include "generator_options.h"

namespace yarel {

// The splitter reads a line in pieces of at most this many bytes, line end
// included; each piece counts as a line of its own.
inline constexpr std::size_t kUnitChunkBytes = 4095;

inline constexpr const char* kErrorCaption = "エラー";

// Splits the unit at `path` into its section files and returns the queue entries
// for them: each completed lex or yacc section (tagged with the unit's name), then
// the finishing entry <dir><base>.ly2. A section without an end marker is
// reported and written as far as it goes, but not queued. When the unit cannot be
// read or a section file cannot be written, that is reported, nothing is queued
// and nothing is deleted.
std::vector<QueueEntry> SplitUnit(const std::string& path, const GeneratorOptions& options,
                                  UserNotices& notices);

// Merges the parts of the unit named by the finishing entry `path` into <base>.h
// and <base>.cpp and deletes exactly the parts it merged (and a section file whose
// generator output it merged). When a part cannot be read or a result cannot be
// written, that is reported and no part is deleted, so the merge can be repeated.
void FinishUnit(const std::string& path, const GeneratorOptions& options, UserNotices& notices);

}  // namespace yarel
