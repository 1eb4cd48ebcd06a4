/*
 * Turns a request target into origin form and splits it at the first "?". Both work on views, so
 * SplitTarget's parts point into its argument, which must outlive them.
 */
#include "service/request_target.h"

#include <boost/beast/core/string.hpp>

namespace qinghe::service {

namespace beast = boost::beast;

std::string OriginForm(std::string_view target) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() < scheme.size() ||
            !beast::iequals(beast::string_view(target.data(), scheme.size()),
                            beast::string_view(scheme.data(), scheme.size())))
            continue;
        target.remove_prefix(scheme.size());
        size_t path = target.find_first_of("/?");
        if (path == std::string_view::npos) return "/";
        std::string_view rest = target.substr(path);
        return rest.front() == '/' ? std::string(rest) : "/" + std::string(rest);
    }
    return std::string(target);
}

TargetParts SplitTarget(std::string_view originForm) {
    const size_t question = originForm.find('?');
    if (question == std::string_view::npos) return {.path = originForm, .query = {}};
    return {.path = originForm.substr(0, question), .query = originForm.substr(question + 1)};
}

}  // namespace qinghe::service
