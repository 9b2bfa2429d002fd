// Generator files of a scanner generator run (shared text files), and the
// skeleton section copy that the code generator drives.
#pragma once

#include "text_file.h"

namespace VeduDaviz {

using GenFile = yarel::TextFile;

// Copies lines of `from` to `to` until a line that begins with "%%" (which is
// consumed but not copied) or the end of `from`. Lines are taken in chunks of at
// most 511 characters, and every chunk is tested for the marker, so a chunk that
// continues an overlong line also ends the section when it begins with "%%".
// Returns true when the marker was found.
bool copy_section(GenFile& from, GenFile& to);

}  // namespace VeduDaviz
