/*
 * Runs the three account pages of the main window. Bind hooks the amount labels and two buttons.
 * RefreshAccount fetches a snapshot and writes amounts, lists and lines, JoinQueue asks for
 * places, and OpenWithdrawal shows the withdrawal window modally. Requests wait inside nested
 * event handling, so each records its owner, the opening and member number, and drops its answer
 * once StillOwns says the window closed or changed member. OnWindowClosing moves opening_ on and
 * clears the shared AccountState.
 */
#include "account/win/account_pages.h"

#include "account/account_actions.h"
#include "account/account_protocol.h"
#include "account/account_rules.h"
#include "account/win/account_page_controls.h"
#include "account/win/account_requests.h"
#include "account/win/withdrawal_window.h"
#include "skin/message_box.h"
#include "util/gbk.h"
#include "util/money.h"
#include "util/vendor_config.h"

namespace qinghe {

namespace {

using namespace account_pages;

// The withdrawal page repeats the four amounts of the rebate centre.
struct CopiedLabel {
    const wchar_t* from;
    const wchar_t* to;
};
constexpr CopiedLabel kWithdrawalPageAmounts[] = {
    {kUnsettledAmount, kWithdrawalPageUnsettled},
    {kAvailableAmount, kWithdrawalPageAvailable},
    {kPendingAmount, kWithdrawalPagePending},
    {kWithdrawnAmount, kWithdrawalPageWithdrawn},
};

// A click on one of these labels shows its text; the caption is the text of the caption label
// beside it, or a fixed caption for the two queue lines.
struct ClickableLabel {
    const wchar_t* label;
    const wchar_t* captionLabel;
    const wchar_t* fixedCaption;
};
constexpr wchar_t kHintCaption[] = L"青禾 - 提示：";
constexpr ClickableLabel kClickableLabels[] = {
    {kUnsettledAmount, kUnsettledCaption, nullptr},
    {kAvailableAmount, kAvailableCaption, nullptr},
    {kPendingAmount, kPendingCaption, nullptr},
    {kWithdrawnAmount, kWithdrawnCaption, nullptr},
    {kRebateTotal, kRebateTotalCaption, nullptr},
    {kOrderTotal, kOrderTotalCaption, nullptr},
    {kWithdrawalPageUnsettled, kWithdrawalPageUnsettledCaption, nullptr},
    {kWithdrawalPageAvailable, kWithdrawalPageAvailableCaption, nullptr},
    {kWithdrawalPagePending, kWithdrawalPagePendingCaption, nullptr},
    {kWithdrawalPageWithdrawn, kWithdrawalPageWithdrawnCaption, nullptr},
    {kQueueSummary, nullptr, kHintCaption},
    {kQueueTotal, nullptr, kHintCaption},
};

std::wstring Wide(std::string_view utf8) {
    return Utf8ToWide(utf8);
}

template <typename Record, typename MakeRow>
void FillList(forms::Form& form, const wchar_t* name, const std::vector<Record>& records,
              MakeRow makeRow) {
    forms::ListViewControl list = form.Control(name).AsListView();
    list.DeleteAllItems();
    int number = 0;
    for (const Record& record : records) {
        std::vector<std::string> cells = makeRow(++number, record);
        // The first cell becomes the item itself and the rest fill columns 1 onward; every row
        // builder gives at least one cell.
        int item = list.AppendItem(Wide(cells[0]));
        for (size_t column = 1; column < cells.size(); ++column)
            list.SetCell(item, static_cast<int>(column), Wide(cells[column]));
    }
}

// Gives a value for the length of a scope and puts the earlier one back when it ends, however it
// ends: requests nest inside each other's waits, each scope restoring what the one around it set.
template <typename Value>
class ScopedValue {
  public:
    // The earlier value is copied before the new one is moved in, and the destructor moves it
    // back, also when an exception leaves the scope.
    ScopedValue(Value& value, Value during) : value_(value), before_(value) {
        value_ = std::move(during);
    }
    ~ScopedValue() { value_ = std::move(before_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

  private:
    Value& value_;
    Value before_;
};

}  // namespace

AccountPages::AccountPages(forms::Form& form, AccountState& state, const std::wstring& memberId,
                           std::function<void()> startRefresh, skin::SkinEngine& skin,
                           skin::SkinPanel& withdrawalPanel)
    : form_(form),
      state_(state),
      memberId_(memberId),
      startRefresh_(std::move(startRefresh)),
      skin_(skin),
      withdrawalPanel_(withdrawalPanel) {}

void AccountPages::Bind() {
    for (const ClickableLabel& entry : kClickableLabels)
        form_.On(
            entry.label, forms::ControlEvent::Release, [this, entry](const forms::EventDetail&) {
                ShowLabel(entry.label, entry.captionLabel ? form_.Control(entry.captionLabel).Text()
                                                          : std::wstring(entry.fixedCaption));
            });
    form_.On(kJoinQueueButton, forms::ControlEvent::Click,
             [this](const forms::EventDetail&) { JoinQueue(); });
    form_.On(kWithdrawButton, forms::ControlEvent::Click,
             [this](const forms::EventDetail&) { OpenWithdrawal(); });
}

void AccountPages::OnWindowClosing() {
    // Moving opening_ on makes every pending request's owner stale, so answers arriving after
    // closing change nothing.
    ++opening_;
    state_ = AccountState{};
}

AccountPages::RequestOwner AccountPages::CurrentOwner() const {
    return {.opening = opening_, .memberId = memberId_};
}

bool AccountPages::StillOwns(const RequestOwner& owner) const {
    // A request owns the pages only while the form is loaded and neither the opening nor the
    // member number has changed since it began.
    return form_.IsLoaded() && owner.opening == opening_ && owner.memberId == memberId_;
}

void AccountPages::RefreshAccount() {
    const RequestOwner owner = CurrentOwner();
    // A refresh asked for while one for this opening waits below returns at once and makes that
    // one run another pass, so refreshes of one opening never stack.
    if (refreshingFor_ == owner.opening) {
        refreshAgain_ = true;
        return;
    }
    // A refresh of a window that went may still be waiting further down; it holds up no refresh
    // of this one.
    ScopedValue<std::optional<unsigned>> refreshing(refreshingFor_, owner.opening);
    ScopedValue<int> counted(refreshesRunning_, refreshesRunning_ + 1);
    // Repeats only while the pages still belong to the same owner.
    do {
        refreshAgain_ = false;
        RefreshOnce(owner);
    } while (refreshAgain_ && StillOwns(owner));
}

void AccountPages::RefreshOnce(const RequestOwner& owner) {
    const std::string memberId = WideToGbk(owner.memberId);
    // The sign uses the vendor's account multiplier; JoinQueue uses the queue multiplier.
    const std::wstring address = AccountAddress(
        SnapshotRequest(memberId, AccountSign(memberId, Vendor().signMultiplierAccount)));
    std::string answer = FetchAccountAnswer(address);
    // A read changes nothing at the service, so a failed one may be tried once more.
    if (answer.empty() && StillOwns(owner)) answer = FetchAccountAnswer(address);
    if (!StillOwns(owner)) return;  // another member's window, or none, is there now
    // Set even when the answer holds no amounts, so a refresh counts as finished once an answer
    // for this owner came back.
    state_.AccountLoaded = true;

    AccountSnapshot snapshot = ReadAccountSnapshot(answer);
    if (!snapshot.amounts) {
        // No account in the answer: empty lists and zero totals would pass for the member's money.
        skin::SkinnedMessageBox(form_.Handle(), Wide(kAccountNotRefreshedText), MB_OK);
        return;
    }
    // State is written before FillPlaceChoices, which reads the available amount, and the
    // available label before FillQueue, which reads its text.
    state_.AvailableAmount = snapshot.amounts->available;
    state_.WithdrawnAmount = snapshot.amounts->withdrawn;
    state_.PendingAmount = snapshot.amounts->pending;
    form_.Control(kAvailableAmount).SetText(Wide(YuanLabel(state_.AvailableAmount)));
    form_.Control(kPendingAmount).SetText(Wide(YuanLabel(state_.PendingAmount)));
    form_.Control(kWithdrawnAmount).SetText(Wide(YuanLabel(state_.WithdrawnAmount)));
    FillPlaceChoices();
    FillOrders(snapshot);
    FillWithdrawals(snapshot);
    // Must follow FillOrders, which sets the unsettled label copied here.
    for (const CopiedLabel& copy : kWithdrawalPageAmounts)
        form_.Control(copy.to).SetText(form_.Control(copy.from).Text());
    FillQueue(snapshot);
    // Without "[sph]" in the answer the queue total line keeps its last text.
    if (snapshot.queueTotal)
        form_.Control(kQueueTotal).SetText(Wide(QueueTotalLine(*snapshot.queueTotal)));
}

void AccountPages::FillPlaceChoices() {
    forms::FormControl& choice = form_.Control(kPlaceChoice);
    choice.ClearItems();
    const std::int64_t count = AffordablePlaces(state_.AvailableAmount);
    // 35.50 yuan available gives choices 1 to 3 with the first selected; nothing affordable leaves
    // the box empty, which JoinQueue then ignores.
    for (std::int64_t places = 1; places <= count; ++places)
        choice.AddItem(std::to_wstring(places));
    if (count > 0) choice.Select(0);
}

void AccountPages::FillOrders(const AccountSnapshot& snapshot) {
    FillList(form_, kRebateList, snapshot.orders, OrderRow);
    OrderTotals totals = SumOrders(snapshot.orders);
    form_.Control(kUnsettledAmount).SetText(Wide(YuanLabel(totals.unsettled)));
    form_.Control(kRebateTotal).SetText(Wide(YuanLabel(totals.unsettled + totals.settled)));
    form_.Control(kOrderTotal).SetText(Wide(YuanLabel(totals.ordered)));
}

void AccountPages::FillWithdrawals(const AccountSnapshot& snapshot) {
    FillList(form_, kWithdrawalList, snapshot.withdrawals, WithdrawalRow);
}

void AccountPages::FillQueue(const AccountSnapshot& snapshot) {
    FillList(form_, kQueueList, snapshot.queue, QueueRow);
    form_.Control(kQueueSummary)
        .SetText(Wide(
            QueueSummaryLine(WideToUtf8(form_.Control(kAvailableAmount).Text()), snapshot.queue)));
    // OpenWithdrawal refuses to open while this count is zero.
    state_.QueuePlaceCount = static_cast<int>(snapshot.queue.size());
}

void AccountPages::ShowLabel(std::wstring_view label, std::wstring_view caption) {
    skin::SkinnedMessageBox(form_.Handle(), form_.Control(label).Text(), MB_ICONINFORMATION,
                            caption);
}

void AccountPages::JoinQueue() {
    const RequestOwner owner = CurrentOwner();
    // A second click while this opening's join waits does nothing; a join still waiting for a
    // closed opening does not block a new one.
    if (joiningFor_ == owner.opening) return;
    const std::wstring places = form_.Control(kPlaceChoice).Text();
    if (places.empty()) return;
    ScopedValue<std::optional<unsigned>> joining(joiningFor_, owner.opening);
    const std::string memberId = WideToGbk(owner.memberId);
    const std::string answer = FetchAccountAnswer(
        AccountAddress(QueueRequest(memberId, AccountSign(memberId, Vendor().signMultiplierQueue),
                                    WideToGbk(places), RequestSecond())));
    if (!StillOwns(owner)) return;
    if (IsAccepted(answer))
        skin::SkinnedMessageBox(form_.Handle(), Wide(kQueueJoinedText), MB_OK,
                                Wide(kQueueJoinedCaption));
    else
        skin::SkinnedMessageBox(form_.Handle(), Wide(kQueueNotJoinedText), MB_OK);
    // Refreshes whether or not the join was accepted, so the places and amounts show what the
    // service holds.
    startRefresh_();
}

void AccountPages::OpenWithdrawal() {
    if (state_.QueuePlaceCount <= 0) {
        skin::SkinnedMessageBox(form_.Handle(), Wide(kNoPlaceText), MB_ICONINFORMATION,
                                Wide(kNoPlaceCaption));
        return;
    }
    // The owner is taken now, so an acceptance reported after the window closed or changed member
    // is dropped.
    WithdrawalWindow window(state_, memberId_, skin_, withdrawalPanel_,
                            [this, owner = CurrentOwner()] {
                                if (StillOwns(owner)) OnWithdrawalAccepted();
                            });
    // The window is a local; the pointer refers to it only while LoadModal runs and is cleared
    // right after.
    withdrawalWindow_ = &window;
    window.LoadModal(form_.Handle());
    withdrawalWindow_ = nullptr;
}

// Runs only through the callback OpenWithdrawal gives the window, after StillOwns; the amounts
// come from the shared state as they stand.
void AccountPages::OnWithdrawalAccepted() {
    // Shown at once without the unit; the refresh that follows writes them in the label format.
    form_.Control(kAvailableAmount).SetText(Wide(YuanText(state_.AvailableAmount)));
    form_.Control(kPendingAmount).SetText(Wide(YuanText(state_.PendingAmount)));
    startRefresh_();
}

}  // namespace qinghe
