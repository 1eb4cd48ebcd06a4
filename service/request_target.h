// What the service's two listeners (the account service and the staff console) take alike from
// the start of a request: how long its header block may be, and the path and query its target
// names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qinghe::service {

// The client's longest request line is a few hundred bytes with a dozen headers, a browser's a
// little more; a larger header block is no client of ours.
inline constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;

// The path and query of a request target; a target in absolute form ("http://host/path?q"),
// which a client talking through a proxy sends, names the same page as its path does, and one
// with no path names the root.
std::string OriginForm(std::string_view target);

struct TargetParts {
    std::string_view path;
    std::string_view query;  // empty when there is none
};

// The path and query of an origin-form target.
TargetParts SplitTarget(std::string_view originForm);

}  // namespace qinghe::service
