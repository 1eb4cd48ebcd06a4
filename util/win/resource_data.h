// The constant data blocks qinghe.exe carries as RCDATA resources (default pictures, icons, the
// logo), read in place from the loaded image: they live as long as the process and need no copy.
#pragma once

#include <string_view>

namespace qinghe {

// The bytes of RCDATA resource `id` of the program's own image; empty when there is none.
std::string_view ResourceData(int id);

}  // namespace qinghe
