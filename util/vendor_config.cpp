/*
 * Builds the program's VendorConfig once, on the first call to Vendor(), from the build defaults,
 * with six host fields open to environment overrides. Every later call returns that same object,
 * so an environment change after the first call has no effect.
 */
#include "util/vendor_config.h"

#include <cstdlib>

#include "util/vendor_defaults.h"

namespace qinghe {

namespace {
std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both fall back, so an empty QINGHE_FORUM_HOST keeps the
    // default forum host.
    return value && *value ? value : fallback;
}
}  // namespace

const VendorConfig& Vendor() {
    namespace d = vendor_defaults;
    // The ids, multipliers, port and secrets come from the defaults only; the three secrets are
    // wrapped in Secret here.
    static const VendorConfig config{
        .accountHost = FromEnvironment("QINGHE_ACCOUNT_HOST", d::kAccountHost),
        .paipaiHost = FromEnvironment("QINGHE_PAIPAI_HOST", d::kPaipaiHost),
        .dangdangHost = FromEnvironment("QINGHE_DANGDANG_HOST", d::kDangdangHost),
        .dangdangSearchHost =
            FromEnvironment("QINGHE_DANGDANG_SEARCH_HOST", d::kDangdangSearchHost),
        .navigationHost = FromEnvironment("QINGHE_NAVIGATION_HOST", d::kNavigationHost),
        .forumHost = FromEnvironment("QINGHE_FORUM_HOST", d::kForumHost),
        .forumFormToken = d::kForumFormToken,
        .serviceQq = d::kServiceQq,
        .serviceQq2 = d::kServiceQq2,
        .paipaiAppId = d::kPaipaiAppId,
        .paipaiUserId = d::kPaipaiUserId,
        .paipaiUin = d::kPaipaiUin,
        .dangdangAffiliateId = d::kDangdangAffiliateId,
        .signMultiplierAccount = d::kSignMultiplierAccount,
        .signMultiplierQueue = d::kSignMultiplierQueue,
        .servicePort = d::kServicePort,
        .paipaiAccessToken = Secret(d::kPaipaiAccessToken),
        .paipaiAppKey = Secret(d::kPaipaiAppKey),
        .databasePassword = Secret(d::kDatabasePassword),
    };
    return config;
}

}  // namespace qinghe
