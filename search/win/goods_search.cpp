#include "search/win/goods_search.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>

#include "goods/goods_query.h"
#include "goods/goods_texts.h"
#include "goods/load_progress.h"
#include "search/paipai_search.h"
#include "search/request_signing.h"
#include "search/paipai_answer.h"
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

    const std::string owner = WideToUtf8(memberId_);
    const int count = static_cast<int>(items.size());
    std::string shownProgress;
    for (int i = 1; i <= count; ++i) {
        const PaipaiItemTexts& item = items[i - 1];
        const PaipaiGoodsValues values = GoodsValuesOf(item);
        if (connection_.Open(databasePath_, Vendor().databasePassword.Reveal())) {
            recordset_.ClearFilter();
            recordset_.Bind(connection_);
            recordset_.Open(GoodsUpsertSource(item.link));
            if (recordset_.RecordCount() == 0) recordset_.AddNew();
            recordset_.SetField("tp", item.picture);
            recordset_.SetField("title", item.title);
            recordset_.SetField("q1", values.price);
            recordset_.SetField("q2", values.rebate);
            recordset_.SetField("q3", values.discounted);
            recordset_.SetField("sc", ToSalesCount(values.sales));
            recordset_.SetField("ttime", serverTime);
            recordset_.SetField("url", item.link);
            recordset_.SetField("username", owner);
            recordset_.Update();
            recordset_.Close();
        }
        // Repainted only when the whole percentage moves on.
        std::string progress = AdvanceProgress(state_, kSearchProgressLead, i, count);
        if (progress != shownProgress) {
            SetProgressStatus(Utf8ToWide(progress));
            shownProgress = std::move(progress);
        }
    }
    const std::string done = ProgressText(kSearchProgressLead, 100, state_.ProgressSuffix);
    if (done != shownProgress) SetProgressStatus(Utf8ToWide(done));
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
