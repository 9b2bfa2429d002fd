// SplitUnit and FinishUnit: a unit file in, section files and queue entries out;
// section files and generator outputs in, <base>.h and <base>.cpp out.
#include "unit_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "file_names.h"
#include "format.h"
#include "text_file.h"

namespace yarel {

namespace {

struct SectionKind {
  const char* beginMarker;
  const char* endMarker;
  const char* fileSuffix;
  bool lineAligned;  // starts with blank lines so that its line numbers are the unit's
  bool queued;       // its section file goes to a generator
};

// In the order in which the begin markers are tested.
const SectionKind kSections[] = {
    {"@BEGIN_HEADER", "@END_HEADER", "_head_.h", false, false},
    {"@BEGIN_DECLARATION", "@END_DECLARATION", "_decl_.cpp", false, false},
    {"@BEGIN_LEX", "@END_LEX", "_lex_.l", true, true},
    {"@BEGIN_YACC", "@END_YACC", "_yacc_.y", true, true},
    {"@BEGIN_IMPLEMENTATION", "@END_IMPLEMENTATION", "_impl_.cpp", false, false},
};

const SectionKind& kHeaderSection = kSections[0];
const SectionKind& kDeclarationSection = kSections[1];
const SectionKind& kLexSection = kSections[2];
const SectionKind& kYaccSection = kSections[3];
const SectionKind& kImplementationSection = kSections[4];

void ReportUnreadable(UserNotices& notices, const std::string& name, const std::string& reason) {
  notices.showMessage("ファイル \"" + name + "\" を読み込めません。(" + reason + ")", kErrorCaption);
}

void ReportUnwritable(UserNotices& notices, const std::string& name, const std::string& reason) {
  notices.showMessage("ファイル \"" + name + "\" を書き込めません。(" + reason + ")", kErrorCaption);
}

// Reads a whole text file (CR LF reads as one line feed); on failure `reason`
// holds the system's text.
bool ReadTextFile(const std::string& name, std::string& contents, std::string& reason) {
  TextFile file(TextFile::Kind::kRead, name);
  if (!file.ok()) {
    reason = file.error();
    return false;
  }
  contents = file.contents();
  return true;
}

// Reads a part of the merge byte for byte. Where text files end their lines with a
// line feed alone, reading a part as text would take a CR before a line feed (a
// unit line that ended in CR CR LF) for half a line end and drop it; where they end
// in CR LF, text mode is what reads a part back as it was written.
bool ReadPart(const std::string& name, std::string& contents, std::string& reason) {
#ifdef _WIN32
  return ReadTextFile(name, contents, reason);
#else
  int errorNumber = 0;
  if (ReadFileBytes(name, contents, errorNumber)) return true;
  reason = std::strerror(errorNumber);
  return false;
#endif
}

// Replaces the text file `name` with `contents`, whole or not at all: a write that
// fails leaves the old file as it was.
bool WriteTextFile(const std::string& name, const std::string& contents, std::string& reason) {
  TextFile file(TextFile::Kind::kCreate, name);
  if (file.ok()) {
    file.write(contents);
    if (file.commit()) return true;
  }
  reason = file.error();
  return false;
}

bool Contains(std::string_view text, const char* marker) { return text.find(marker) != std::string_view::npos; }

// The start of a header, declaration or implementation section file: a line
// directive naming the unit line that follows, so that the C++ compiler's messages
// point into the unit file. Left out when the user turned line directives off for
// both generators.
std::string LineDirective(const GeneratorOptions& options, long line, const std::string& unitName) {
  if (options.ZedEdodNoLinePrepMacro && options.VavOdidoNoLinePrepMacro) return {};
  return "# line " + std::to_string(line) + " \"" + escapedForLiteral(unitName) + "\"\n";
}

// A generator's output names itself in the line directives that lead back to it
// after the unit's code it copied. Merged, it is a part of `mergedName` after
// `linesBefore` lines, and those directives name that file at the same lines.
void RenameLineDirectives(std::string& part, const std::string& partName, const std::string& mergedName,
                          std::size_t linesBefore) {
  const std::string oldName = " \"" + escapedForLiteral(partName) + "\"";
  const std::string newName = " \"" + escapedForLiteral(mergedName) + "\"";
  std::string renamed;
  std::size_t copied = 0;
  for (std::size_t at = part.find(oldName); at != std::string::npos; at = part.find(oldName, at + 1)) {
    const std::size_t lineStart = part.rfind('\n', at) + 1;  // npos + 1 is 0
    const std::size_t end = at + oldName.size();
    if (part.compare(lineStart, 6, "#line ") != 0 || (end < part.size() && part[end] != '\n')) continue;
    const std::string digits = part.substr(lineStart + 6, at - lineStart - 6);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    renamed.append(part, copied, lineStart - copied);
    renamed += "#line " + std::to_string(std::stoull(digits) + linesBefore) + newName;
    copied = end;
  }
  if (copied == 0) return;
  renamed.append(part, copied);
  part = std::move(renamed);
}

// One section being collected while the unit is read.
struct OpenSection {
  const SectionKind* kind = nullptr;
  std::string fileName;
  std::string contents;
};

}  // namespace

std::vector<QueueEntry> SplitUnit(const std::string& path, const GeneratorOptions& options,
                                  UserNotices& notices) {
  notices.setProgressText("Yarel unit start compile...");
  const FileNameParts unit = SplitFileName(path);

  std::string text;
  std::string error;
  if (!ReadTextFile(unit.name, text, error)) {
    ReportUnreadable(notices, path, error);
    return {};
  }

  // Section files are written whole when their section ends, so that an entry is
  // queued only for a complete file and a failed write stops the split cleanly.
  auto writeSection = [&](const OpenSection& section) {
    if (WriteTextFile(section.fileName, section.contents, error)) return true;
    ReportUnwritable(notices, unit.directory + section.fileName, error);
    return false;
  };

  std::vector<QueueEntry> entries;
  OpenSection open;
  long lineCounter = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end - position > kUnitChunkBytes) end = position + kUnitChunkBytes;
    const std::string_view line(text.data() + position, end - position);
    position = end;
    ++lineCounter;

    if (open.kind != nullptr) {
      if (!Contains(line, open.kind->endMarker)) {
        open.contents.append(line);
        continue;
      }
      if (!writeSection(open)) return {};
      if (open.kind->queued) entries.push_back({unit.directory + open.fileName, unit.name});
      open = OpenSection{};
      continue;
    }
    for (const SectionKind& kind : kSections) {
      if (!Contains(line, kind.beginMarker)) continue;
      open.kind = &kind;
      open.fileName = unit.baseName + kind.fileSuffix;
      open.contents = kind.lineAligned ? std::string(static_cast<std::size_t>(lineCounter), '\n')
                                       : LineDirective(options, lineCounter + 1, unit.name);
      break;
    }
  }

  if (open.kind != nullptr) {
    notices.showMessage(std::string("ユニット終了宣言子 \"") + open.kind->endMarker + "\" がみつかりません。",
                        kErrorCaption);
    if (!writeSection(open)) return {};
  }
  entries.push_back({unit.directory + unit.baseName + ".ly2", {}});
  return entries;
}

void FinishUnit(const std::string& path, const GeneratorOptions& options, UserNotices& notices) {
  notices.setProgressText("Yarel unit after process...");
  const FileNameParts unit = SplitFileName(path);
  const std::string& base = unit.baseName;

  std::vector<std::string> mergedFiles;  // deleted only once both results are written
  std::string error;
  // Appends the part `name` with one line feed to `target`; false when it exists but
  // cannot be read. A part that does not exist adds nothing. A generator's output
  // (`mergedName` given) has its directives back to itself made to name the merge.
  auto appendPart = [&](const std::string& name, std::string& target, bool& found,
                        const std::string& mergedName = {}) {
    found = false;
    std::error_code ignored;
    if (!std::filesystem::exists(name, ignored)) return true;
    std::string contents;
    if (!ReadPart(name, contents, error)) {
      ReportUnreadable(notices, unit.directory + name, error);
      return false;
    }
    if (!mergedName.empty())
      RenameLineDirectives(contents, name, mergedName,
                           static_cast<std::size_t>(std::count(target.begin(), target.end(), '\n')));
    target += contents;
    target += '\n';
    mergedFiles.push_back(name);
    found = true;
    return true;
  };

  std::string header;
  bool haveHeader = false;
  if (!appendPart(base + kHeaderSection.fileSuffix, header, haveHeader)) return;

  std::string implementation;
  bool haveImplementation = haveHeader;
  if (haveHeader) implementation = "#include \"" + base + ".h\"\n";
  struct Part {
    std::string name;
    std::string sectionFile;  // deleted along with a generator's output
  };
  const Part parts[] = {
      {base + kDeclarationSection.fileSuffix, {}},
      {base + "_yacc_." + options.VavOdidoExtension, base + kYaccSection.fileSuffix},
      {base + "_lex_." + options.ZedEdodExtension, base + kLexSection.fileSuffix},
      {base + kImplementationSection.fileSuffix, {}},
  };
  for (const Part& part : parts) {
    bool found = false;
    if (!appendPart(part.name, implementation, found, part.sectionFile.empty() ? std::string() : base + ".cpp"))
      return;
    if (found && !part.sectionFile.empty()) mergedFiles.push_back(part.sectionFile);
    haveImplementation = haveImplementation || found;
  }

  if (haveHeader && !WriteTextFile(base + ".h", header, error)) {
    ReportUnwritable(notices, unit.directory + base + ".h", error);
    return;
  }
  if (haveImplementation && !WriteTextFile(base + ".cpp", implementation, error)) {
    ReportUnwritable(notices, unit.directory + base + ".cpp", error);
    return;
  }
  for (const std::string& name : mergedFiles) std::remove(name.c_str());
}

}  // namespace yarel
