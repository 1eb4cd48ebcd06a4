#include "search/win/goods_search.h"

#include <chrono>
#include <random>
#include <utility>

#include "forms/bounded_fetch.h"
#include "goods/found_goods.h"
#include "goods/goods_query.h"
#include "goods/goods_texts.h"
#include "goods/load_progress.h"
#include "search/paipai_search.h"
#include "search/paipai_steps.h"
#include "search/request_signing.h"
#include "search/win/search_row_controls.h"
#include "skin/message_box.h"
#include "skin/skin_engine.h"
#include "util/gbk.h"
#include "util/protocol_paths.h"
#include "util/vendor_config.h"
#include "util/win/open_address.h"
#include "util/win/whole_file.h"

namespace qinghe {

namespace {

constexpr wchar_t kPaipai[] = L"拍拍网";
constexpr wchar_t kDangdang[] = L"当当网";
constexpr int kStatusProgress = 1;

// What the member is told when a search could not reach the part it needs: the vendor's clock the
// request is signed with, or the marketplace.
constexpr std::pair<GoodsSearch::Outcome, const wchar_t*> kUnreachableTexts[] = {
    {GoodsSearch::Outcome::TimeServiceUnreachable,
     L"搜索没有成功：连接不上青禾的时间服务，请检查网络后再试。"},
    {GoodsSearch::Outcome::MarketplaceUnreachable,
     L"搜索没有成功：连接不上拍拍网，请检查网络后再试。"},
};

}  // namespace

GoodsSearch::GoodsSearch(forms::Form& window, store::Connection& connection,
                         store::Recordset& recordset, GoodsListState& state, std::wstring memberId,
                         std::string databasePath, std::wstring answerFile,
                         std::function<void()> reloadGoodsList)
    : window_(window),
      connection_(connection),
      recordset_(recordset),
      state_(state),
      memberId_(std::move(memberId)),
      databasePath_(std::move(databasePath)),
      answerFile_(std::move(answerFile)),
      reloadGoodsList_(std::move(reloadGoodsList)) {}

void GoodsSearch::Bind() {
    window_.On(search_row::kSearchButton, forms::ControlEvent::Click,
               [this](const forms::EventDetail&) { SearchGoods(); });
    window_.On(search_row::kSearchText, forms::ControlEvent::Enter,
               [this](const forms::EventDetail&) { SearchGoods(); });
}

void GoodsSearch::SearchGoods() {
    // Window messages run while the marketplace answers; a second press meanwhile is not a second
    // search.
    if (searching_) return;
    const std::wstring searchText = window_.Control(search_row::kSearchText).Text();
    if (searchText.empty()) {
        skin::SkinnedMessageBox(window_.Handle(), L"搜索内容不能为空！", MB_OK);
        return;
    }
    const std::wstring source = window_.Control(search_row::kSource).Text();
    if (source == kPaipai) {
        const std::weak_ptr<const bool> alive = lifetime_;
        searching_ = true;
        const Outcome outcome = SearchPaipai(searchText);
        // The window may have been closed while the answer was awaited, and this object with it.
        if (alive.expired()) return;
        searching_ = false;
        for (const auto& [failure, text] : kUnreachableTexts) {
            if (outcome != failure) continue;
            // The list stays as it was: nothing new was stored.
            skin::SkinnedMessageBox(window_.Handle(), text, MB_OK);
            return;
        }
    } else if (source == kDangdang) {
        OpenDangdangLink(searchText);
    } else {
        state_.GoodsTitleFilter = TitleFilterCondition(WideToUtf8(searchText));
    }
    reloadGoodsList_();
}

GoodsSearch::Outcome GoodsSearch::SearchPaipai(const std::wstring& searchText) {
    const std::weak_ptr<const bool> alive = lifetime_;
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    const std::wstring shownBefore = ProgressStatus();
    const double progressBefore = state_.LoadProgress;
    state_.LoadProgress = 0;
    SetProgressStatus(L"正在载入中……");
    const auto giveUp = [&](Outcome failure) {
        if (alive.expired()) return failure;
        state_.LoadProgress = progressBefore;
        SetProgressStatus(shownBefore);
        return failure;
    };
    const std::string randomValue = PaipaiRandomValue(random);

    // The request is signed with the service's clock: without it the marketplace refuses it.
    const std::optional<std::string> timeAnswer = forms::FetchWhileMessagesRun(
        Utf8ToWide(Vendor().accountHost + std::string(kTimeRequest)), forms::kTextFetch);
    if (alive.expired() || !timeAnswer) return giveUp(Outcome::TimeServiceUnreachable);
    const PaipaiRequest request =
        SignedPaipaiRequest(*timeAnswer, WideToGbk(memberId_), WideToGbk(searchText), randomValue);

    const std::optional<std::string> answer =
        forms::FetchWhileMessagesRun(Utf8ToWide(request.address), forms::kTextFetch);
    if (alive.expired() || !answer) return giveUp(Outcome::MarketplaceUnreachable);
    KeepAnswerFile(*answer);
    StoreGoods(FoundGoodsOf(*answer), request.serverTime);
    SetProgressStatus(Utf8ToWide(ProgressText(kSearchProgressLead, 100, state_.ProgressSuffix)));
    RemoveFile(answerFile_);
    return Outcome::Stored;
}

void GoodsSearch::KeepAnswerFile(const std::string& answer) {
    // The answer is kept beside the database while the search stores it, as the search has always
    // done; the goods are read from the bytes received. A file that could not be replaced is
    // removed rather than left holding an earlier search's answer.
    if (!WriteWholeFile(answerFile_, answer)) RemoveFile(answerFile_);
}

void GoodsSearch::StoreGoods(const std::vector<FoundGoods>& found, const DateTime& serverTime) {
    // One connection and one transaction for the whole answer: opening the file and scanning the
    // goods table once per item made a search of 40 goods take seconds.
    if (found.empty() || !connection_.Open(databasePath_, Vendor().databasePassword.Reveal()))
        return;
    recordset_.ClearFilter();
    recordset_.Bind(connection_);
    ProgressRun progress(state_, kSearchProgressLead, static_cast<int>(found.size()),
                         [this](const std::string& text) { SetProgressStatus(Utf8ToWide(text)); });
    StoreFoundGoods(recordset_, found, WideToUtf8(memberId_), serverTime,
                    [&progress](int written) { progress.Advance(written); });
    recordset_.Close();
}

void GoodsSearch::OpenDangdangLink(const std::wstring& searchText) {
    OpenAddress(Utf8ToWide(
        DangdangTransferAddress(MemberCode(WideToGbk(memberId_)), WideToGbk(searchText))));
}

std::wstring GoodsSearch::ProgressStatus() {
    skin::SkinEngine* skin = skin::SkinEngine::Instance();
    if (!skin) return {};
    const skin::SkinWindowRecord* record = skin->Record(skin->IndexOf(window_.Handle()));
    if (!record || record->StatusItems.size() < kStatusProgress) return {};
    return record->StatusItems[kStatusProgress - 1].text;
}

void GoodsSearch::SetProgressStatus(const std::wstring& text) {
    if (skin::SkinEngine* skin = skin::SkinEngine::Instance())
        skin->SetStatusItem(window_.Handle(), kStatusProgress, text);
}

}  // namespace qinghe
