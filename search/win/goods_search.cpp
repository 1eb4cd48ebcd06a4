#include "search/win/goods_search.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>

#include "goods/found_goods.h"
#include "goods/goods_query.h"
#include "goods/goods_texts.h"
#include "goods/load_progress.h"
#include "search/paipai_search.h"
#include "search/request_signing.h"
#include "search/win/paipai_answer.h"
#include "search/win/search_row_controls.h"
#include "skin/message_box.h"
#include "skin/skin_engine.h"
#include "util/gbk.h"
#include "util/http_get.h"
#include "util/open_address.h"
#include "util/percent_encode.h"
#include "util/protocol_paths.h"
#include "util/vendor_config.h"
#include "util/whole_file.h"

namespace qinghe {

namespace {

constexpr wchar_t kPaipai[] = L"拍拍网";
constexpr wchar_t kDangdang[] = L"当当网";
constexpr int kStatusProgress = 1;
constexpr int kRandomValueMin = 100;
constexpr int kRandomValueMax = 999999;

int32_t ToSalesCount(long long sales) {
    return static_cast<int32_t>(std::clamp<long long>(sales, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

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
}

void GoodsSearch::SearchGoods() {
    const std::wstring searchText = window_.Control(search_row::kSearchText).Text();
    if (searchText.empty()) {
        skin::SkinnedMessageBox(window_.Handle(), L"搜索内容不能为空！", MB_OK);
        return;
    }
    const std::wstring source = window_.Control(search_row::kSource).Text();
    if (source == kPaipai) {
        SearchPaipai(searchText);
    } else if (source == kDangdang) {
        OpenDangdangLink(searchText);
    } else {
        state_.GoodsTitleFilter = TitleFilterClause(WideToUtf8(searchText));
    }
    reloadGoodsList_();
}

void GoodsSearch::SearchPaipai(const std::wstring& searchText) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    state_.LoadProgress = 0;
    SetProgressStatus(L"正在载入中……");
    const std::string randomValue = std::to_string(
        std::uniform_int_distribution<int>(kRandomValueMin, kRandomValueMax)(random));

    const store::DateTime serverTime =
        ParseServerTime(HttpGet(Utf8ToWide(Vendor().accountHost + std::string(kTimeRequest))));
    const std::string timeStamp = std::to_string(SecondsSinceMidnight(serverTime));

    const std::string keyword = PercentEncode(WideToGbk(searchText));
    const std::string memberCode = MemberCode(WideToGbk(memberId_));
    const std::string signature =
        SignSearchRequest(BuildSearchBaseString(memberCode, keyword, randomValue, timeStamp));
    const std::string address =
        Vendor().paipaiHost +
        PaipaiSearchPath(memberCode, keyword, timeStamp, randomValue, signature);

    // The answer is kept as a file beside the database while it is read, as the search has
    // always done; it goes again at the end.
    WriteWholeFile(answerFile_, HttpGet(Utf8ToWide(address)));
    const std::vector<PaipaiItemTexts> items =
        ReadPaipaiAnswer(ReadWholeFile(answerFile_).value_or(std::string()));

    std::vector<FoundGoods> found;
    found.reserve(items.size());
    for (const PaipaiItemTexts& item : items) {
        const PaipaiGoodsValues values = GoodsValuesOf(item);
        found.push_back({item.link, item.picture, item.title, values.price, values.rebate,
                         values.discounted, ToSalesCount(values.sales)});
    }
    // One connection and one transaction for the whole answer: opening the file and scanning the
    // goods table once per item made a search of 40 goods take seconds.
    if (!found.empty() && connection_.Open(databasePath_, Vendor().databasePassword.Reveal())) {
        recordset_.ClearFilter();
        recordset_.Bind(connection_);
        StoreFoundGoods(recordset_, found, WideToUtf8(memberId_), serverTime);
        recordset_.Close();
    }
    // The answer is written at once, so the progress goes straight to its end.
    const int count = static_cast<int>(found.size());
    if (count > 0) AdvanceProgress(state_, kSearchProgressLead, count, count);
    SetProgressStatus(Utf8ToWide(ProgressText(kSearchProgressLead, 100, state_.ProgressSuffix)));
    RemoveFile(answerFile_);
}

void GoodsSearch::OpenDangdangLink(const std::wstring& searchText) {
    OpenAddress(Utf8ToWide(
        DangdangTransferAddress(MemberCode(WideToGbk(memberId_)), WideToGbk(searchText))));
}

void GoodsSearch::SetProgressStatus(const std::wstring& text) {
    if (skin::SkinEngine* skin = skin::SkinEngine::Instance())
        skin->SetStatusItem(window_.Handle(), kStatusProgress, text);
}

}  // namespace qinghe
