// The texts the account endpoints answer with, in GBK: the marker layout of the snapshot, the
// "ok" of an accepted queue join or withdrawal, the time, and the refusal, which carries neither
// a marker nor "ok" so that the client takes nothing from it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "service/account_rules.h"

namespace qinghe::service {

inline constexpr std::string_view kQueuePlaceWaiting = "排队中";
inline constexpr std::string_view kQueuePlacePaidOut = "已成功翻钱";
inline constexpr std::string_view kWithdrawalRejected = "已退回";

// An Alipay account as a snapshot shows it: the first and last characters, the rest as "*" (the
// member still recognises it; whoever else knows the QQ number learns nothing usable). Accounts
// of one or two characters are all "*".
std::string MaskedAccount(std::string_view utf8);

std::string SnapshotAnswer(const AccountSnapshot& snapshot);
std::string QueueJoinedAnswer();
std::string WithdrawalAcceptedAnswer(const WithdrawalAccepted& accepted);
std::string RefusedAnswer(std::string_view reason);
std::string TimeAnswer(std::chrono::system_clock::time_point now);

}  // namespace qinghe::service
