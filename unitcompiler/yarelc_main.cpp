// yarelc: the unit compiler without windows. Each file on the command line is
// handled as if it had been dropped on the desktop program, in order; every
// generator run is printed under a heading with its file's name, followed by its
// result line. The option settings are the user's stored ones, with single options
// overridden from the command line for scripted builds (never saved).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "compile_driver.h"
#include "console_host.h"
#include "environment.h"
#include "generator_program.h"
#include "generator_options.h"
#include "job_arguments.h"
#include "settings_store.h"
#include "vavodido.h"
#include "zededod.h"

namespace {

// Where the stored settings are, and the separator in the skeleton defaults.
#ifdef _WIN32
#define YARELC_SETTINGS_PLACE "the registry key HKEY_CURRENT_USER\\Software\\TEV\\Yarel"
// These are macros because kUsage joins them to the neighbouring string literals while compiling,
// which a constexpr variable could not do. The doubled backslashes print as single ones.
#define YARELC_SEPARATOR "\\"
#else
#define YARELC_SETTINGS_PLACE "$XDG_CONFIG_HOME/TEV/Yarel.conf"
#define YARELC_SEPARATOR "/"
#endif

// Fixed text that is written by hand, so a setting name added to or removed from
// SetGeneratorOption has to be changed here as well. main prints it with fputs, not as a format
// string.
constexpr const char* kUsage =
    "usage: yarelc [OPTION]... FILE...\n"
    "       yarelc [OPTION]... --print-args FILE\n"
    "\n"
    "Compiles scanner specifications (.l), grammars (.y) and unit files (.ly) the way\n"
    "the desktop program does when they are dropped on it, one after another. A file\n"
    "NAME.ly2 merges the results of the unit NAME.ly again. Other files are ignored.\n"
    "Every generator run is printed under '=== FILE', followed by [結果：成功] or\n"
    "[結果：失敗]. The exit status is 0 when every run succeeded and no error was\n"
    "reported, 1 otherwise, 2 for a bad command line.\n"
    "\n"
    "Options:\n"
    "  --set NAME=VALUE   override one option setting for this run (nothing is saved)\n"
    "  --defaults         start from the default settings instead of the stored ones\n"
    "  --print-args FILE  print the argument list a job for FILE (.l or .y) would get,\n"
    "                     one item per line, and compile nothing\n"
    "  --verbose          also print the progress texts\n"
    "  --help             print this text and exit\n"
    "  --version          print the version and exit\n"
    "  --                 every following word is a FILE\n"
    "\n"
    "Settings for --set (flags take 0/1, true/false, on/off or yes/no; stored in\n"
    YARELC_SETTINGS_PLACE "):\n"
    "  ZedEdodBacktrack         scanner -b: backtracking report lex.bck\n"
    "  ZedEdodTraceDisplay      scanner -d: trace output in the scanner\n"
    "  ZedEdodIdentUpperLower   scanner -i: ignore letter case\n"
    "  VeduDavizfaced           scanner -I: interactive scanner\n"
    "  ZedEdodNoLinePrepMacro   scanner -L: no #line directives\n"
    "  ZedEdod8Bits             scanner -8: 8-bit characters\n"
    "  ZedEdodOptimized         0..5: -Cem, -Cm, -Ce, -C, -Cfe, -Cf\n"
    "  ZedEdodSkelton           scanner skeleton (default $(YAREL)" YARELC_SEPARATOR "zededod.ske)\n"
    "  ZedEdodExtension         extension of the scanner output (default c)\n"
    "  VavOdidoDefTokenOutput   parser -d: token header\n"
    "  VavOdidoTrace            parser -t: trace code\n"
    "  VavOdidoNoLinePrepMacro  parser -l: no #line directives\n"
    "  VavOdidoOutFileCreation  parser -v: state report\n"
    "  VavOdidoSimple           simple parser skeleton (default $(YAREL)" YARELC_SEPARATOR "vavodido.sim)\n"
    "  VavOdidoHairy            hairy parser skeleton (default $(YAREL)" YARELC_SEPARATOR "vavodido.hai)\n"
    "  VavOdidoExtension        extension of the parser output (default c)\n"
    "  VavOdidoExplain          parser -x: explain each conflict with examples (never\n"
    "                           stored: give it with --set for the run)\n"
    "$(NAME) in a skeleton path is replaced by the environment variable NAME; YAREL\n"
    "is the directory of this program.\n";

// What ParseCommandLine collected, with nothing applied yet. The overrides wait here as name and
// value pairs in command line order, because main can apply them only after the stored settings
// are loaded; so --defaults and --set work in either order.
struct CommandLine {
  std::vector<std::pair<std::string, std::string>> overrides;
  bool defaults = false;
  bool verbose = false;
  bool printArgs = false;
  std::vector<std::string> files;
};

// Returns the exit status for a bad command line, so that both ParseCommandLine and main can
// report and leave in a single return statement.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "yarelc: %s\n%s\n", text.c_str(), yarel::HelpHint("yarelc").c_str());
  return 2;
}

// Returns 0 when the command line is good, else the exit status after a message.
int ParseCommandLine(int argc, char** argv, CommandLine& line) {
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // The test for an empty word comes before word[0] is looked at. An empty word and a lone "-"
    // count as files, and after "--" so does a word such as "--verbose".
    if (filesOnly || word.empty() || word[0] != '-' || word == "-") {
      line.files.push_back(word);
    } else if (word == "--") {
      filesOnly = true;
    } else if (word == "--defaults") {
      line.defaults = true;
    } else if (word == "--verbose") {
      line.verbose = true;
    } else if (word == "--print-args") {
      // Only a flag: the FILE is collected like any other, so it need not follow directly. The
      // count is checked after the loop.
      line.printArgs = true;
    } else if (word == "--set" || word.rfind("--set=", 0) == 0) {
      std::string setting;
      if (word == "--set") {
        // Moves on to the next word and takes it as the setting whatever it looks like, even if it
        // starts with '-'. When --set is the last word, i reaches argc and the error is returned
        // before argv[i] is read.
        if (++i == argc) return UsageError("--set needs NAME=VALUE");
        setting = argv[i];
      } else {
        // 6 is the length of "--set=".
        setting = word.substr(6);
      }
      // The split is at the first '=', so a value may contain more of them: "ZedEdodSkelton=a=b"
      // gives the name ZedEdodSkelton and the value "a=b". An empty name or value passes here and
      // is left for SetGeneratorOption to judge.
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos) return UsageError("--set needs NAME=VALUE, not '" + setting + "'");
      line.overrides.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    } else {
      return UsageError("unknown option '" + word + "'");
    }
  }
  // Checked before the general test for files, so that --print-args without a FILE gets the more
  // exact message.
  if (line.printArgs && line.files.size() != 1) return UsageError("--print-args takes exactly one FILE");
  if (line.files.empty()) return UsageError("no FILE given");
  return 0;
}

// Prints what a job would be given and starts no generator. The arguments are built from the bare
// file name without its directory. Unit files end in the default branch with status 2, since they
// are not single generator jobs.
int PrintArguments(const yarel::GeneratorOptions& options, const std::string& path) {
  const std::string fileName = yarel::SplitFileName(path).name;
  std::vector<std::string> arguments;
  switch (yarel::ActionForFile(path)) {
    case yarel::FileAction::kScannerJob: arguments = yarel::ScannerJobArguments(options, fileName); break;
    case yarel::FileAction::kParserJob: arguments = yarel::ParserJobArguments(options, fileName); break;
    default:
      std::fprintf(stderr, "yarelc: %s: only .l and .y files get a generator job\n", path.c_str());
      return 2;
  }
  for (const std::string& argument : arguments) std::printf("%s\n", argument.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Done first because skeleton paths may contain $(YAREL), which is replaced from the
  // environment. The test of argc covers a start with an empty argument list.
  yarel::SetProgramDirectoryVariable(argc > 0 ? argv[0] : nullptr);
  yarel::ReportOversizeWritesAsErrors();
#ifdef _WIN32
  // The help and result texts contain Japanese, so the console has to be switched to UTF-8 before
  // anything is printed.
  SetConsoleOutputCP(CP_UTF8);
#endif

  // Answered wherever they stand, before anything else on the line is judged.
  switch (yarel::FindInformationRequest(argc, argv)) {
    case yarel::InformationRequest::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case yarel::InformationRequest::kVersion:
      std::printf("%s\nbuilt-in generators: VavOdido %s, ZedEdod %s\n", yarel::VersionLine("yarelc").c_str(),
                  kVavOdidoVersion, kZedEdodVersion);
      return 0;
    case yarel::InformationRequest::kNone:
      break;
  }

  CommandLine line;
  if (const int status = ParseCommandLine(argc, argv, line)) return status;

  yarel::GeneratorOptions options;
  if (!line.defaults) {
    // An empty string means success. A failure here is only a warning: the run goes on and the
    // exit status is not changed by it.
    const std::string problem = yarel::LoadGeneratorOptions(*yarel::OpenUserSettingsStore(), options);
    if (!problem.empty())
      std::fprintf(stderr, "yarelc: cannot read the stored settings (%s); using the defaults\n", problem.c_str());
  }
  // Applied after loading so that they win over the stored values. One rejected setting ends the
  // run with status 2 before any file is compiled.
  for (const auto& [name, value] : line.overrides) {
    if (!yarel::SetGeneratorOption(options, name, value))
      return UsageError("cannot set '" + name + "' to '" + value + "' (see --help for names and values)");
  }

  // Placed after the overrides so that the printed list shows their effect.
  if (line.printArgs) return PrintArguments(options, line.files.front());

  // The driver makes each file's directory current in turn, so every name has to
  // be a full path before the first file is handled.
  std::vector<std::string> paths;
  for (const std::string& file : line.files) {
    std::error_code error;
    // With /w as the current directory, "a/x.l" and "b/y.l" become /w/a/x.l and /w/b/y.l. Left
    // relative, the second would be looked up below /w/a once the first had been handled. The
    // error_code form reports a failure without throwing.
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    if (error) return UsageError("cannot make a full path of '" + file + "': " + error.message());
    // Only a notice: the file still goes into the list handed to the driver, and the exit status
    // is not touched here.
    if (yarel::ActionForFile(file) == yarel::FileAction::kIgnore)
      std::fprintf(stderr, "yarelc: %s: not a .l, .y, .ly or .ly2 file, ignored\n", file.c_str());
    paths.push_back(full.string());
  }

  yarel::ConsoleHost host(options, line.verbose);
  {
    // The driver keeps to an inner block so that it is destroyed before the host it was built on,
    // and before the host is asked for the outcome.
    yarel::CompileDriver driver(host);
    host.compile(driver, paths);
  }
  return host.anyFailure() ? 1 : 0;
}
