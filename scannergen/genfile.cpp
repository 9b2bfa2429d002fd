// The skeleton section copy.
#include "genfile.h"

namespace VeduDaviz {

bool copy_section(GenFile& from, GenFile& to) {
  // The chunk size of the line buffer the skeleton format was made for (512 bytes
  // with its terminator); the marker test is made on every chunk.
  constexpr std::size_t kChunk = 511;
  std::string chunk;
  while (from.getChunk(chunk, kChunk)) {
    if (chunk.size() >= 2 && chunk[0] == '%' && chunk[1] == '%') return true;
    to.write(chunk);
  }
  return false;
}


}  // namespace VeduDaviz
