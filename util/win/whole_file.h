// Files read and written whole: the default pictures and database the start writes when they are
// missing, the background pictures it reads, and the search answer kept beside the database.
// Failures are not reported beyond the result: a file that cannot be read gives nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

bool FileExists(const std::wstring& path);
// The whole content; nothing when the file is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
// Replaces the file with `bytes` through a flushed file beside it ("<path>.partial"), so that the
// file holds either its old or its new content whatever happens; false when it cannot be written
// (the old content then stays).
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);
bool RemoveFile(const std::wstring& path);
// The steps of WriteWholeFile, and a hook through which tests make one of them fail as the system
// would (a failed write has stored its first half). An empty hook removes it. Tests only.
enum class WholeFileStep { kOpen, kWrite, kFlush, kReplace };
void SetWholeFileFaultHook(std::function<bool(WholeFileStep)> failsAt);
// Copies `source` over `target` through a temporary file beside it, so that `target` is always
// either the old file or a whole copy, never a cut one; false (and `target` untouched) when the
// source cannot be read or the target not replaced.
bool CopyFileOver(const std::wstring& source, const std::wstring& target);

}  // namespace qinghe
