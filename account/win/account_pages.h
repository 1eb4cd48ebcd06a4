// The main window's three account pages — "返利中心" (orders and rebate totals), "排队翻钱" (the
// member's queue places) and "提现列表" (withdrawal applications): RefreshAccount fills them from
// the account snapshot, a click on an amount label shows it in a message box, "按钮3" joins the
// queue and "按钮4" opens the withdrawal window.
//
// Requests keep window messages running while they wait, so a click or a timer can come back here
// in the middle of one. Money must not move twice: a join asked for while one is in flight is
// ignored, and a refresh asked for while one runs is run once after it instead of inside it.
//
// Every request belongs to the member and the opening of the main window it was started for (its
// RequestOwner). The window may close, and another member's window open, while an answer is on its
// way: such an answer is dropped, so a window never shows another member's money, and a request of
// the window that went holds up none of the new one. A refresh whose answer carries no account
// keeps the last good account on every page and says so once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "account/account_snapshot.h"
#include "account/account_state.h"
#include "forms/form.h"

namespace qinghe {

namespace skin {
class SkinEngine;
class SkinPanel;
}  // namespace skin

class WithdrawalWindow;

class AccountPages {
  public:
    // `startRefresh` is the main window's StartAccountRefresh ("时钟2"); the withdrawal window is
    // skinned through `skin` and its group box through `withdrawalPanel`.
    AccountPages(forms::Form& form, AccountState& state, const std::wstring& memberId,
                 std::function<void()> startRefresh, skin::SkinEngine& skin,
                 skin::SkinPanel& withdrawalPanel);

    // Registers the pages' handlers with the form (kept across loads).
    void Bind();
    // The main window is going: the requests still on their way lose their owner, and the account
    // of the member who leaves is forgotten.
    void OnWindowClosing();

    void RefreshAccount();
    void JoinQueue();
    void OpenWithdrawal();

    // Whether a refresh is waiting for its answer, for this window or for one that went.
    bool Refreshing() const { return refreshesRunning_ > 0; }
    // The withdrawal window while it is open, else null.
    WithdrawalWindow* OpenWithdrawalWindow() { return withdrawalWindow_; }

  private:
    // Which opening of the main window, for which member, a request was started for.
    struct RequestOwner {
        unsigned opening;
        std::wstring memberId;
    };
    RequestOwner CurrentOwner() const;
    bool StillOwns(const RequestOwner& owner) const;

    void RefreshOnce(const RequestOwner& owner);
    void FillPlaceChoices();
    void FillOrders(const AccountSnapshot& snapshot);
    void FillWithdrawals(const AccountSnapshot& snapshot);
    void FillQueue(const AccountSnapshot& snapshot);
    void ShowLabel(std::wstring_view label, std::wstring_view caption);
    void OnWithdrawalAccepted();

    forms::Form& form_;
    AccountState& state_;
    const std::wstring& memberId_;
    std::function<void()> startRefresh_;
    skin::SkinEngine& skin_;
    skin::SkinPanel& withdrawalPanel_;

    unsigned opening_ = 0;  // counts the main window's closings
    int refreshesRunning_ = 0;
    // The opening whose refresh or queue join is on its way, if any.
    std::optional<unsigned> refreshingFor_;
    std::optional<unsigned> joiningFor_;
    bool refreshAgain_ = false;
    WithdrawalWindow* withdrawalWindow_ = nullptr;
};

}  // namespace qinghe
