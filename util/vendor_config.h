// The vendor's values in one place: service hosts, marketplace account ids, customer-service QQ
// numbers, the `sign` multipliers and the secrets. Defaults come from the build (CMake cache
// variables QINGHE_*); the hosts can be overridden by environment variables of the same names
// (QINGHE_ACCOUNT_HOST …), which is how tests point the program at a service of their own.
#pragma once

#include <string>

namespace qinghe {

// A secret value (access token, key, password): readable only through Reveal(), never streamed,
// so that it cannot end up in a log or a message by accident.
class Secret {
  public:
    explicit Secret(std::string value) : value_(std::move(value)) {}
    const std::string& Reveal() const { return value_; }

  private:
    std::string value_;
};

struct VendorConfig {
    std::string accountHost;   // rebate account service and time endpoint
    std::string paipaiHost;    // PaiPai's CPS search interface
    std::string dangdangHost;  // Dangdang's affiliate transfer page
    std::string
        dangdangSearchHost;      // Dangdang's search page, host only (inside the transfer address)
    std::string navigationHost;  // the vendor's shopping navigation page
    std::string forumHost;       // the vendor's forum and home pages
    std::string forumFormToken;
    std::string serviceQq;   // first customer-service QQ number
    std::string serviceQq2;  // second customer-service QQ number
    std::string paipaiAppId;
    std::string paipaiUserId;
    std::string paipaiUin;
    std::string dangdangAffiliateId;
    double signMultiplierAccount;  // snapshot and withdrawal requests
    double signMultiplierQueue;    // queue request
    int servicePort;               // loopback port of the vendor service
    Secret paipaiAccessToken;
    Secret paipaiAppKey;
    Secret databasePassword;
};

// The program's configuration, read once: build defaults with the environment's host overrides.
const VendorConfig& Vendor();

}  // namespace qinghe
