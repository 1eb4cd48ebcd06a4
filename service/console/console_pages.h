// The staff console's pages: signing in and out, the withdrawals waiting, the orders, a member,
// the day's totals, the import runs and the audit log, rendered on the server from Mustache
// templates (which escape every value). Every change goes through the account rules, like the admin
// commands, and its audit record is written in the same transaction. Independent of the HTTP
// library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/account_rules.h"
#include "service/staff_accounts.h"
#include "service/web_reply.h"

namespace qinghe::service {

// The cookie of a signed-in session, and the one that carries the sign-in form's token.
inline constexpr std::string_view kSessionCookie = "qh_console";
inline constexpr std::string_view kSignInCookie = "qh_signin";

struct ConsoleRequest {
    bool post = false;
    std::string path{};
    QueryParams query{};
    QueryParams form{};
    std::string sessionId{};    // from the session cookie
    std::string signInToken{};  // from the sign-in cookie
};

struct ConsoleReply {
    int status = 200;
    std::string body{};
    std::string location{};              // for a redirect
    std::vector<std::string> cookies{};  // Set-Cookie values
};

class ConsolePages {
  public:
    ConsolePages(AccountRules& rules, AccountStore& store, StaffAccounts& staff,
                 Clock clock = SystemNow);

    ConsoleReply Handle(const ConsoleRequest& request);

    // The page handlers, named by path in the dispatch table.
    struct Context;

  private:
    AccountRules& rules_;
    AccountStore& store_;
    StaffAccounts& staff_;
    Clock clock_;
};

// How the console shows an Alipay account to staff who may not pay: enough to tell two apart.
std::string MaskedAlipayAccount(std::string_view account);

}  // namespace qinghe::service
