/*
 * Turns the account rules and the service's answers into the texts a member sees.
 * WithdrawalInputError reads the typed values through ReadAskedAmount and CheckWithdrawal and maps
 * the one problem found to its message. IsAccepted and WithdrawalCode read an answer by the
 * accepted mark, and the two text builders fill in the code and contacts.
 */
#include "account/account_actions.h"

#include <utility>

#include "account/account_protocol.h"
#include "account/account_rules.h"
#include "util/gbk.h"
#include "util/money.h"

namespace qinghe {

namespace {
// One message per WithdrawalProblem; a problem without a row here makes WithdrawalInputError
// return nothing, as if the input had passed.
constexpr std::pair<WithdrawalProblem, std::string_view> kWithdrawalProblemTexts[] = {
    {WithdrawalProblem::NotEnoughAvailable, "待提现金额有误！请检查！"},
    {WithdrawalProblem::BelowMinimum, "最少要10元才可以提现！"},
    {WithdrawalProblem::FinerThanFen, "待提现金额最多只能有两位小数！请检查！"},
    {WithdrawalProblem::AlipayAccountTooShort, "支付宝帐号还未填写，是不是不要钱了呀？！"},
};
}  // namespace

bool IsAccepted(std::string_view answerGbk) {
    return ContainsMarker(answerGbk, kAcceptedMark);
}

std::optional<std::string> WithdrawalInputError(std::string_view amountText,
                                                std::string_view availableText,
                                                std::string_view alipayAccount) {
    // The available amount is shown as the protocol wrote it; anything else counts as nothing.
    const auto problem =
        CheckWithdrawal(ReadAskedAmount(amountText), ParseYuanText(availableText).value_or(0),
                        GbkLength(alipayAccount));
    // CheckWithdrawal reports only the first problem in its order, so at most one message is
    // shown.
    if (!problem) return std::nullopt;
    for (const auto& [known, text] : kWithdrawalProblemTexts)
        if (known == *problem) return std::string(text);
    return std::nullopt;
}

std::optional<std::string> WithdrawalCode(std::string_view answerGbk) {
    size_t accepted = FindMarker(answerGbk, kAcceptedMark);
    if (accepted == std::string_view::npos) return std::nullopt;
    // For an answer "1234ok" the code is "1234"; WithdrawalAcceptedText and WithdrawalRow both put
    // the letter A before it.
    return GbkToUtf8(answerGbk.substr(0, accepted));
}

std::string WithdrawalAcceptedText(std::string_view code, const ServiceContacts& contacts) {
    return "申请成功！请把验证码：A" + std::string(code) + "用QQ号：" +
           std::string(contacts.memberId) + "发送给" + std::string(contacts.serviceQq) + "或" +
           std::string(contacts.serviceQq2) + "进行验证";
}

std::string WithdrawalExplanation(std::string_view serviceQq) {
    return "    1、最少要有10元可提现金额才能提取，如：10.5 元。\r\n\r\n"
           "    2、为了辨别用户真实，请在提交申请提现后，将返回的验证码通过激活的QQ帐号发给QQ：" +
           std::string(serviceQq) + "进行验证。";
}

}  // namespace qinghe
