// The withdrawal window ("申请提现"): a modal window over the main window where the member applies
// for a withdrawal of the available amount to an Alipay account. "按钮1" checks the input and sends
// the application once; the service's answer is handled as a separate event after the request
// returns (OnWithdrawalAnswer), which shows the verification code, adjusts the amounts, tells the
// main window and closes this one, or says that the application was not accepted and stays open.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "account/account_state.h"
#include "forms/form.h"

namespace qinghe {

namespace skin {
class SkinEngine;
class SkinPanel;
}  // namespace skin

class WithdrawalWindow {
  public:
    // `onAccepted` runs after an accepted application has adjusted `state`.
    WithdrawalWindow(AccountState& state, const std::wstring& memberId, skin::SkinEngine& skin,
                     skin::SkinPanel& panel, std::function<void()> onAccepted);

    void LoadModal(HWND owner) { form_.LoadModal(owner); }
    forms::Form& Form() { return form_; }

  private:
    void OnCreated();
    void SubmitWithdrawal();
    void OnWithdrawalAnswer(const std::string& answerGbk);

    forms::Form form_;
    AccountState& state_;
    const std::wstring& memberId_;
    skin::SkinEngine& skin_;
    skin::SkinPanel& panel_;
    std::function<void()> onAccepted_;
    // From sending an application until its answer has been handled: a second press is ignored.
    bool submitting_ = false;
    std::string pendingAnswer_;
};

}  // namespace qinghe
