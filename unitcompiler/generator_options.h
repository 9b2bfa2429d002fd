// The generator options: the sixteen settings that become the scanner and parser
// generators' argument lists, their defaults, and their persistence per user.
#pragma once

#include <cstdint>
#include <string>

#include "file_names.h"

namespace yarel {

class SettingsStore;

// The settings key every program of this system reads and writes.
inline constexpr const char* kSettingsKey = "\\Software\\TEV\\Yarel";

// "$(YAREL)" followed by the platform's path separator and `fileName`.
std::string DefaultSkeletonPath(const char* fileName);

// Field names are the names of the stored values.
struct GeneratorOptions {
  bool ZedEdodBacktrack = false;        // scanner -b
  bool ZedEdodTraceDisplay = false;     // scanner -d
  bool ZedEdodIdentUpperLower = false;  // scanner -i
  bool VeduDavizfaced = false;          // scanner -I
  bool ZedEdodNoLinePrepMacro = false;  // scanner -L
  bool ZedEdod8Bits = false;            // scanner -8
  // Selected table compression, 0..5 for -Cem -Cm -Ce -C -Cfe -Cf; -1 when none is
  // selected (a stored value below 0), which the scanner job turns into -Cem.
  std::int32_t ZedEdodOptimized = 0;
  std::string ZedEdodSkelton = DefaultSkeletonPath("zededod.ske");
  std::string ZedEdodExtension = "c";
  bool VavOdidoDefTokenOutput = false;   // parser -d
  bool VavOdidoTrace = false;            // parser -t
  bool VavOdidoNoLinePrepMacro = false;  // parser -l
  bool VavOdidoOutFileCreation = false;  // parser -v
  std::string VavOdidoSimple = DefaultSkeletonPath("vavodido.sim");
  std::string VavOdidoHairy = DefaultSkeletonPath("vavodido.hai");
  std::string VavOdidoExtension = "c";
  // Parser -x, conflict explanations. Not one of the stored values (the key
  // keeps its sixteen) and not on the main window: set for one run, with
  // yarelc --set.
  bool VavOdidoExplain = false;

  bool operator==(const GeneratorOptions&) const = default;
};

// Reads the stored settings into `options`. When the key does not exist, `options`
// stays as it is. Each value is read on its own: one that is missing or cannot be
// read (a flag or number that is not an integer, a text that is not a string)
// leaves its option as it is, and the values after it still load. A stored
// compression index below 0 reads as -1, one above 5 as 5.
// Returns, for the caller to show once, why the key exists but cannot be read (the
// options then stay as they are, and a save will not replace it); empty otherwise.
std::string LoadGeneratorOptions(SettingsStore& store, GeneratorOptions& options);

// Writes the sixteen values, unexpanded, into the key (creating it), or deletes the
// key when `resetRequested` is set. A stored value that cannot be read is left as
// it stands unless its option now differs from the default (the user changed it),
// so nothing the user stored is replaced by a fallback; values the program does not
// know are kept. Failures are not reported to the user (the settings of this
// session are then lost); the result only tells the caller.
bool SaveGeneratorOptions(SettingsStore& store, const GeneratorOptions& options,
                          bool resetRequested);

// Sets one option from text by its stored name (or VavOdidoExplain), as the command line overrides
// options: booleans take 0/1, true/false, on/off, yes/no; the compression index an
// integer 0..5; texts are taken as they stand. False for an unknown name or a value
// that does not fit.
bool SetGeneratorOption(GeneratorOptions& options, std::string_view name, std::string_view value);

}  // namespace yarel
