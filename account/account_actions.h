// The rules of the two things a member does with the account: joining the paid queue and applying
// for a withdrawal. The input checks with their messages, what an answer of the service means and
// the texts shown afterwards. Texts here are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qinghe {

// The service accepted a queue join or a withdrawal when its answer holds this.
inline constexpr std::string_view kAcceptedMark = "ok";

inline constexpr std::string_view kQueueJoinedText = "加入排队成功！！！";
inline constexpr std::string_view kQueueJoinedCaption = "恭喜";
// When the join did not go through (no answer, or the service refused it).
inline constexpr std::string_view kQueueNotJoinedText = "加入排队没有成功，请稍后再试！";

// When a refresh brought no account (no answer, or one without the amounts): the pages keep the
// last one.
inline constexpr std::string_view kAccountNotRefreshedText =
    "刷新账户没有成功，显示的仍是上次的账户信息，请稍后再试！";

inline constexpr std::string_view kNoPlaceText = "最少要加入一个排号才能提现！";
inline constexpr std::string_view kNoPlaceCaption = "错误";
inline constexpr std::string_view kWithdrawalAcceptedCaption = "恭喜！";

// True when the answer to a queue join or withdrawal says it was accepted.
bool IsAccepted(std::string_view answerGbk);

// The message refusing a withdrawal by the account rules, or nothing when it may be sent: the
// amount typed checked against the available amount shown (both texts in yuan) and the Alipay
// account typed (UTF-8).
std::optional<std::string> WithdrawalInputError(std::string_view amountText,
                                                std::string_view availableText,
                                                std::string_view alipayAccount);

// When the service did not accept an application: it refused it, or could not be reached, or did
// not answer in time.
inline constexpr std::string_view kWithdrawalNotAcceptedText = "提现申请没有被受理，请检查后再试！";

// The verification code of an accepted withdrawal (the answer's text before "ok", as it stands),
// or nothing when the answer does not accept it.
std::optional<std::string> WithdrawalCode(std::string_view answerGbk);

struct ServiceContacts {
    std::string_view memberId;
    std::string_view serviceQq;
    std::string_view serviceQq2;
};
std::string WithdrawalAcceptedText(std::string_view code, const ServiceContacts& contacts);

// The explanation of the withdrawal window's group box.
std::string WithdrawalExplanation(std::string_view serviceQq);

}  // namespace qinghe
