// The HTTP side of the account service: each endpoint reads its query, hands the values to the
// account rules and writes the rules' outcome in the protocol's layout. No rule lives here.
#pragma once

#include "service/account_rules.h"
#include "service/answer_cache.h"
#include "service/web_reply.h"

namespace qinghe::service {

class AccountHandlers {
  public:
    AccountHandlers(AccountRules& rules, Clock clock);

    WebReply Snapshot(const QueryParams& params);            // /newxzb/user.asp
    WebReply JoinQueue(const QueryParams& params);           // /newxzb/ph.asp
    WebReply ApplyForWithdrawal(const QueryParams& params);  // /newxzb/tj.asp
    WebReply Time();                                         // /time/time.asp
    // /healthz: for a load balancer; plain text, and nothing of any member.
    WebReply Health();

  private:
    // The member's kept answer while the database still has the snapshot it was made from;
    // otherwise a new answer, kept in its place.
    Outcome<WebReply> CurrentSnapshot(const std::string& memberId);

    AccountRules& rules_;
    Clock clock_;
    AnswerCache snapshots_;
};

}  // namespace qinghe::service
