// The console's page templates (Mustache, HTML escaped by default), built into the program so a
// deployment has no template files to lose or to have changed under it.
#pragma once

#include <string_view>

namespace qinghe::service::console_templates {

extern const std::string_view kLayout;
extern const std::string_view kSignIn;
extern const std::string_view kMessage;
extern const std::string_view kWithdrawals;
extern const std::string_view kOrders;
extern const std::string_view kMember;
extern const std::string_view kTotals;
extern const std::string_view kAudit;
extern const std::string_view kImportRuns;

}  // namespace qinghe::service::console_templates
