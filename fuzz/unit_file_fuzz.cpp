// The unit splitter and merge on any unit text. The split is compared with a
// model of the format written here from its description; each generator's
// output is stood in for by a copy of its section file, and the merge must
// read every part back unchanged into the results, delete exactly the parts it
// merged, leave the unit file as it was and leave no temporary file behind.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "unit_file.h"

namespace {

using namespace yarel::fuzz;

class QuietNotices : public yarel::UserNotices {
 public:
  void setProgressText(const std::string&) override {}
  void showMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

struct Kind {
  const char* begin;
  const char* end;
  const char* suffix;
  bool aligned;
};
const Kind kKinds[] = {
    {"@BEGIN_HEADER", "@END_HEADER", "_head_.h", false},
    {"@BEGIN_DECLARATION", "@END_DECLARATION", "_decl_.cpp", false},
    {"@BEGIN_LEX", "@END_LEX", "_lex_.l", true},
    {"@BEGIN_YACC", "@END_YACC", "_yacc_.y", true},
    {"@BEGIN_IMPLEMENTATION", "@END_IMPLEMENTATION", "_impl_.cpp", false},
};

struct Model {
  std::map<std::string, std::string> sections;  // section file -> contents
  std::vector<std::string> queued;              // section files queued for a generator
  bool unfinished = false;
};

// The unit is read as text (CR LF is one line feed) in lines of at most 4095
// bytes, line end included, each one numbered; markers are substrings; inside a
// section only its own end marker counts.
Model Split(std::string_view raw) {
  std::string lines;
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) lines.push_back(raw[i]);
  std::string_view text = lines;
  Model model;
  const Kind* open = nullptr;
  std::string file;
  long line = 0;
  while (!text.empty()) {
    std::size_t length = text.find('\n');
    length = length == std::string_view::npos ? text.size() : length + 1;
    if (length > 4095) length = 4095;
    const std::string_view chunk = text.substr(0, length);
    text.remove_prefix(length);
    ++line;
    if (open) {
      if (chunk.find(open->end) == std::string_view::npos) {
        model.sections[file].append(chunk);
      } else {
        if (open->aligned) model.queued.push_back(file);
        open = nullptr;
      }
      continue;
    }
    for (const Kind& kind : kKinds) {
      if (chunk.find(kind.begin) == std::string_view::npos) continue;
      open = &kind;
      file = std::string("u") + kind.suffix;
      model.sections[file] = kind.aligned ? std::string(static_cast<std::size_t>(line), '\n')
                                          : "# line " + std::to_string(line + 1) + " \"u.ly\"\n";
      break;
    }
  }
  model.unfinished = open != nullptr;
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InWorkspace inside;
  const std::string_view unit(reinterpret_cast<const char*>(data), size);
  ClearWorkspace();
  Put("u.ly", unit);
  Put("u.h", "old header\n");
  Put("u.cpp", "old source\n");
  const yarel::GeneratorOptions options;
  QuietNotices notices;
  const std::string path = Workspace() + "/u.ly";

  const std::vector<yarel::QueueEntry> entries = yarel::SplitUnit(path, options, notices);
  const Model model = Split(unit);
  Picture picture = TakePicture();
  CheckNoTemporaryFiles(picture);
  Check(picture.at("u.ly") == unit, "the split changed the unit file");
  Check(notices.messages.size() == (model.unfinished ? 1u : 0u), "messages of the split");
  Check(entries.size() == model.queued.size() + 1, "queue entries");
  for (std::size_t i = 0; i < model.queued.size(); ++i) {
    Check(entries[i].path == Workspace() + "/" + model.queued[i], "queued " + entries[i].path);
    Check(entries[i].unitSourceName == "u.ly", "unit source name");
  }
  Check(entries.back().path == Workspace() + "/u.ly2", "finishing entry");
  for (const auto& [name, contents] : model.sections) {
    const auto found = picture.find(name);
    Check(found != picture.end(), "no section file " + name);
    Check(found->second == contents, "section file " + name + " differs");
  }
  Check(picture.size() == model.sections.size() + 3, "files besides the sections");

  // The generators' outputs: the section files themselves, read back by the merge.
  for (const std::string& queued : model.queued) {
    const std::string output = queued.substr(0, queued.size() - 1) + "c";
    Put(output, picture.at(queued));
  }
  const Picture beforeMerge = TakePicture();
  yarel::FinishUnit(path + "2", options, notices);
  picture = TakePicture();
  CheckNoTemporaryFiles(picture);
  Check(notices.messages.size() == (model.unfinished ? 1u : 0u), "messages of the merge");

  auto part = [&](const std::string& name, std::string& into) {
    const auto found = beforeMerge.find(name);
    if (found == beforeMerge.end()) return false;
    into += found->second + "\n";
    return true;
  };
  std::string header;
  const bool haveHeader = part("u_head_.h", header);
  std::string source = haveHeader ? "#include \"u.h\"\n" : "";
  bool haveSource = haveHeader;
  for (const char* name : {"u_decl_.cpp", "u_yacc_.c", "u_lex_.c", "u_impl_.cpp"})
    haveSource = part(name, source) || haveSource;
  Check(picture.at("u.h") == (haveHeader ? header : "old header\n"), "u.h");
  Check(picture.at("u.cpp") == (haveSource ? source : "old source\n"), "u.cpp");

  // What stays: the unit, the results, and a section file whose output was not merged.
  std::vector<std::string> staying = {"u.ly", "u.h", "u.cpp"};
  for (const char* name : {"u_lex_.l", "u_yacc_.y"}) {
    const std::string output = std::string(name).substr(0, std::string(name).size() - 1) + "c";
    if (beforeMerge.count(name) && !beforeMerge.count(output)) staying.push_back(name);
  }
  Check(picture.size() == staying.size(), "the merge left parts behind");
  for (const std::string& name : staying) Check(picture.count(name) == 1, "missing after the merge: " + name);
  Check(picture.at("u.ly") == unit, "the merge changed the unit file");
  return 0;
}
