#include "app/registration_rules.h"

#include "store/statement.h"

namespace qinghe {

bool IsAcceptableMemberNumber(std::string_view gbk) {
    return gbk.size() >= kMemberNumberMinBytes && gbk.size() <= kMemberNumberMaxBytes;
}

std::string UsersLookupSource(std::string_view logonUserName) {
    return "lc_mocang where username=" + store::QuoteText(logonUserName);
}

}  // namespace qinghe
