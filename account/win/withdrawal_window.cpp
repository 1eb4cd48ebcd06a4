/*
 * Builds the withdrawal window from a control table and carries one application from the click to
 * its answer. SubmitWithdrawal checks the input, sets submitting_ and sends the request while
 * window messages keep running. It then hands the answer over through pendingAnswer_ and a posted
 * message. If the window closed meanwhile, it only tells the main window of an accepted
 * application. OnWithdrawalAnswer clears submitting_ and shows the outcome. On acceptance it moves
 * the amount from available to pending, calls onAccepted_ and destroys the form.
 */
#include "account/win/withdrawal_window.h"

#include <utility>

#include "account/account_actions.h"
#include "account/account_protocol.h"
#include "account/account_rules.h"
#include "account/win/account_requests.h"
#include "account/win/withdrawal_window_controls.h"
#include "skin/message_box.h"
#include "skin/skin_engine.h"
#include "skin/skin_panel.h"
#include "skin/window_setups.h"
#include "util/gbk.h"
#include "util/money.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

using forms::ControlDefinition;
using forms::ControlKind;
using forms::Inside;
using forms::kOnWindow;
using namespace withdrawal_window;

constexpr ControlKind Label = ControlKind::TransparentLabel;

// The answer of the application, handled as its own event once the request has returned.
constexpr UINT kWithdrawalAnswerMessage = WM_APP + 12;

// Only the controls named in withdrawal_window_controls are read back by the code; the numbered
// labels just show fixed text.
const ControlDefinition kControls[] = {
    {L"透明标签1", Label, kOnWindow, {24, 122, 80, 20}, L"可提现金额："},
    {kAvailableShown, Label, kOnWindow, {104, 122, 120, 20}, L"0.00"},
    {L"透明标签2", Label, kOnWindow, {24, 150, 80, 20}, L"待提现金额："},
    {kAmountEdit,
     ControlKind::EditBox,
     kOnWindow,
     {104, 147, 120, 22},
     {},
     {},
     {},
     forms::kDecimalInput},
    {L"透明标签5", Label, kOnWindow, {228, 150, 20, 20}, L"元"},
    {L"透明标签3", Label, kOnWindow, {24, 178, 80, 20}, L"收款支付宝："},
    {kAlipayAccountEdit, ControlKind::EditBox, kOnWindow, {104, 175, 184, 22}},
    {kSubmitButton, ControlKind::Button, kOnWindow, {304, 120, 100, 78}, L"确定\r\n提现"},
    {kExplanationGroup, ControlKind::GroupBox, kOnWindow, {14, 206, 406, 112}, L"提现说明："},
    {kExplanation, Label, Inside(kExplanationGroup), {10, 22, 386, 84}},
};

const forms::FormDefinition kWithdrawalForm{.caption = L"申请提现",
                                            .width = 434,
                                            .height = 358,
                                            .controls = kControls,
                                            .minimizeBox = false};

std::wstring Wide(std::string_view utf8) {
    return Utf8ToWide(utf8);
}

}  // namespace

WithdrawalWindow::WithdrawalWindow(AccountState& state, const std::wstring& memberId,
                                   skin::SkinEngine& skin, skin::SkinPanel& panel,
                                   std::function<void()> onAccepted)
    : form_(kWithdrawalForm),
      state_(state),
      memberId_(memberId),
      skin_(skin),
      panel_(panel),
      onAccepted_(std::move(onAccepted)) {
    form_.OnCreated([this] { OnCreated(); });
    form_.On(kSubmitButton, forms::ControlEvent::Click,
             [this](const forms::EventDetail&) { SubmitWithdrawal(); });
    // std::exchange empties pendingAnswer_ before the answer is handled, so a later message cannot
    // see an answer that has already been used.
    form_.OnMessage(kWithdrawalAnswerMessage, [this](WPARAM, LPARAM) {
        OnWithdrawalAnswer(std::exchange(pendingAnswer_, {}));
        return LRESULT{0};
    });
}

void WithdrawalWindow::OnCreated() {
    // The submit check reads the available amount from this label, not from state_, so the label
    // must be filled before any submit.
    form_.Control(kAvailableShown).SetText(Wide(YuanText(state_.AvailableAmount)));
    form_.Control(kExplanation).SetText(Wide(WithdrawalExplanation(Vendor().serviceQq)));
    // Skinning and attaching the panel need real window handles, which exist only once the form
    // has been created.
    skin_.SkinWindow(form_.Handle(), skin::SmallWindowSetup(/*captionGloss=*/true));
    panel_.Attach(form_.Control(kExplanationGroup).Handle(),
                  {.shape = skin::PanelShape::Rectangle, .pictureMode = 4});
}

void WithdrawalWindow::SubmitWithdrawal() {
    // The fetch below keeps window messages running, so a second click can arrive here while an
    // application is still on its way.
    if (submitting_) return;
    const std::string memberId = WideToGbk(memberId_);
    const std::string sign = AccountSign(memberId, Vendor().signMultiplierAccount);
    const int second = RequestSecond();
    const std::wstring amount = form_.Control(kAmountEdit).Text();
    const std::wstring account = form_.Control(kAlipayAccountEdit).Text();
    // On bad input submitting_ stays false, so the member can correct the fields and press again.
    if (auto error = WithdrawalInputError(WideToUtf8(amount),
                                          WideToUtf8(form_.Control(kAvailableShown).Text()),
                                          WideToUtf8(account))) {
        skin::SkinnedMessageBox(form_.Handle(), Wide(*error), MB_OK);
        return;
    }
    // This is set before the fetch so that a click that re-enters during the wait is ignored by
    // the check above.
    submitting_ = true;
    std::string answer = FetchAccountAnswer(AccountAddress(
        WithdrawalRequest(memberId, sign, WideToGbk(account), WideToGbk(amount), second)));
    if (!form_.IsLoaded()) {
        // Closed while the application was on its way: the main window's lists still learn of it.
        if (IsAccepted(answer)) onAccepted_();
        return;
    }
    // The answer waits in pendingAnswer_ until the posted message picks it up, after this
    // handler's stack has unwound.
    pendingAnswer_ = std::move(answer);
    PostMessageW(form_.Handle(), kWithdrawalAnswerMessage, 0, 0);
}

void WithdrawalWindow::OnWithdrawalAnswer(const std::string& answerGbk) {
    // This is reset before the outcome is known, so a refused application leaves the window open
    // for another try.
    submitting_ = false;
    auto code = WithdrawalCode(answerGbk);
    if (!code) {
        // Refused, unreachable or silent: the member must know that no application is on file.
        skin::SkinnedMessageBox(form_.Handle(), Wide(kWithdrawalNotAcceptedText), MB_OK);
        return;
    }
    const std::string memberId = WideToUtf8(memberId_);
    skin::SkinnedMessageBox(
        form_.Handle(),
        Wide(WithdrawalAcceptedText(*code, {.memberId = memberId,
                                            .serviceQq = Vendor().serviceQq,
                                            .serviceQq2 = Vendor().serviceQq2})),
        MB_OK, Wide(kWithdrawalAcceptedCaption));
    // The amount is read again from the edit box and moved from available to pending, so the sum
    // of the two totals stays the same.
    const Fen amount = ReadAskedAmount(WideToUtf8(form_.Control(kAmountEdit).Text())).fen;
    state_.AvailableAmount -= amount;
    state_.PendingAmount += amount;
    // This runs after the amounts have changed, as the constructor's contract states, and before
    // Destroy closes this window.
    onAccepted_();
    form_.Destroy();
}

}  // namespace qinghe
