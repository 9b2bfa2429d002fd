// Extension dispatch and the generators' argument lists.
#include "job_arguments.h"

#include "environment.h"
#include "file_names.h"

namespace yarel {

// Picks what happens to a file from its extension, then turns the option settings and a file name
// into the command line of the scanner or parser generator. Both lists run in the same order:
// switches, support files, output name, and the input as the last operand. Each element is one
// complete argument, so a path with spaces needs no quotes here.
FileAction ActionForFile(std::string_view path) {
  const std::string extension = SplitFileName(path).extension;
  if (EqualsIgnoringCase(extension, ".l")) return FileAction::kScannerJob;
  if (EqualsIgnoringCase(extension, ".y")) return FileAction::kParserJob;
  if (EqualsIgnoringCase(extension, ".ly")) return FileAction::kSplitUnit;
  if (EqualsIgnoringCase(extension, ".ly2")) return FileAction::kFinishUnit;
  return FileAction::kIgnore;
}

// Only the final letter goes and the dot stays, so `extension` must come without one: "scan.l"
// with "cpp" gives "scan.cpp". An empty name yields just the extension, the test keeping size() -
// 1 from wrapping round.
std::string GeneratorOutputName(std::string_view fileName, std::string_view extension) {
  std::string output(fileName.substr(0, fileName.empty() ? 0 : fileName.size() - 1));
  output += extension;
  return output;
}

namespace {

// The input file as an operand: a name that begins with "-" would be read as
// options, so it is given with the current directory in front.
std::string InputOperand(std::string_view fileName) {
  std::string operand;
  // With "/" as separator, "-a.l" becomes "./-a.l", while "a.l" passes unchanged.
  if (!fileName.empty() && fileName.front() == '-') operand = std::string(".") + kPathSeparator;
  operand += fileName;
  return operand;
}

}  // namespace

std::vector<std::string> ScannerJobArguments(const GeneratorOptions& options, std::string_view fileName) {
  static const char* const kCompression[] = {"-Cem", "-Cm", "-Ce", "-C", "-Cfe", "-Cf"};
  std::vector<std::string> arguments;
  if (options.ZedEdodBacktrack) arguments.push_back("-b");
  if (options.ZedEdodTraceDisplay) arguments.push_back("-d");
  if (options.ZedEdodIdentUpperLower) arguments.push_back("-i");
  if (options.VeduDavizfaced) arguments.push_back("-I");
  if (options.ZedEdodNoLinePrepMacro) arguments.push_back("-L");
  if (options.ZedEdod8Bits) arguments.push_back("-8");
  // The upper bound must match the last index of kCompression. A stored value of 4 selects "-Cfe";
  // -1 or 7 falls back to "-Cem" instead of reading outside the table.
  const bool known = options.ZedEdodOptimized >= 0 && options.ZedEdodOptimized <= 5;
  arguments.push_back(kCompression[known ? options.ZedEdodOptimized : 0]);
  // Here the path is joined to its switch in one element, unlike in the parser's list.
  arguments.push_back("-S" + ExpandDataPath(options.ZedEdodSkelton));
  arguments.push_back("-o" + GeneratorOutputName(fileName, options.ZedEdodExtension));
  arguments.push_back(InputOperand(fileName));
  return arguments;
}

std::vector<std::string> ParserJobArguments(const GeneratorOptions& options, std::string_view fileName) {
  std::vector<std::string> arguments;
  if (options.VavOdidoDefTokenOutput) arguments.push_back("-d");
  if (options.VavOdidoTrace) arguments.push_back("-t");
  if (options.VavOdidoNoLinePrepMacro) arguments.push_back("-l");
  if (options.VavOdidoOutFileCreation) arguments.push_back("-v");
  if (options.VavOdidoExplain) arguments.push_back("-x");
  // From here each switch and its value are two neighbouring elements, so nothing may be inserted
  // between them.
  arguments.push_back("-s");
  arguments.push_back(ExpandDataPath(options.VavOdidoSimple));
  arguments.push_back("-h");
  arguments.push_back(ExpandDataPath(options.VavOdidoHairy));
  arguments.push_back("-o");
  arguments.push_back(GeneratorOutputName(fileName, options.VavOdidoExtension));
  arguments.push_back(InputOperand(fileName));
  return arguments;
}

}  // namespace yarel
