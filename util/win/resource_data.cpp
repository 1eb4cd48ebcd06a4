/*
 * Finds an RCDATA resource of the running executable and returns a view straight into the loaded
 * image, or an empty view when any lookup step fails.
 */
#include "util/win/resource_data.h"

#include <windows.h>

namespace qinghe {

std::string_view ResourceData(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return {};
    const void* bytes = LockResource(loaded);
    if (!bytes) return {};
    return {static_cast<const char*>(bytes), SizeofResource(module, found)};
}

}  // namespace qinghe
