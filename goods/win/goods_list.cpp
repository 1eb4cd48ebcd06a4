/*
 * Drives the goods page. Each reload writes the order's header titles, opens the store, opens
 * ShownGoods on the filtered and sorted source, and gives the list only a row count. The list then
 * asks for each row's cells through OnListCells. GoodsListState carries the sort column and
 * direction, the title filter, the last press point and the load progress between the handlers. A
 * click shows the current row's picture where the list was pressed. The favourite, delete and
 * clear actions each run statements on the connection and then reload.
 */
#include "goods/win/goods_list.h"

#include "forms/bounded_fetch.h"
#include "goods/goods_query.h"
#include "goods/goods_texts.h"
#include "goods/load_progress.h"
#include "goods/thumbnail_placement.h"
#include "goods/win/goods_page_controls.h"
#include "skin/message_box.h"
#include "skin/skin_engine.h"
#include "util/gbk.h"
#include "util/vendor_config.h"
#include "util/win/open_address.h"

namespace qinghe {

namespace {

using forms::ControlEvent;
using forms::EventDetail;

using namespace goods_page;
constexpr int kStatusProgress = 1;
constexpr int kStatusCount = 2;

}  // namespace

GoodsList::GoodsList(forms::Form& window, store::Connection& connection, GoodsListState& state,
                     std::wstring memberId, std::string databasePath)
    : window_(window),
      connection_(connection),
      state_(state),
      memberId_(std::move(memberId)),
      databasePath_(std::move(databasePath)) {}

forms::ListViewControl GoodsList::List() {
    return window_.Control(kGoodsList).AsListView();
}

void GoodsList::Bind() {
    // Column or row outside the cells gives an empty text, so the list never reads past the eight
    // columns.
    window_.OnListCells(kGoodsList, [this](int item, int column) {
        const GoodsCells& cells = shownGoods_.Cells(item);
        return column >= 0 && column < static_cast<int>(cells.size())
                   ? Utf8ToWide(cells[static_cast<size_t>(column)])
                   : std::wstring();
    });
    // The first fill runs on the timer's single tick, not in Bind.
    window_.OnTimerOnce(kFirstLoadTimer, [this] { ReloadGoodsList(); });
    // The point is kept in the list's own coordinates; ShowThumbnail later maps it onto the page
    // to place the picture.
    window_.On(kGoodsList, ControlEvent::Press, [this](const EventDetail& detail) {
        state_.LastPressX = detail.point.x;
        state_.LastPressY = detail.point.y;
    });
    window_.On(kGoodsList, ControlEvent::ColumnClick,
               [this](const EventDetail& detail) { OnColumnClick(detail.column); });
    window_.On(kGoodsList, ControlEvent::Click, [this](const EventDetail&) { ShowThumbnail(); });
    // The menu opens at the cursor's screen position, not at the kept press point.
    window_.On(kGoodsList, ControlEvent::RightClick, [this](const EventDetail&) {
        POINT at{};
        GetCursorPos(&at);
        forms::PopUpMenu(window_.Handle(), contextMenu_, at);
    });

    window_.On(kThumbnailSwitch, ControlEvent::Click,
               [this](const EventDetail&) { HideThumbnailUnlessWanted(); });
    // The label is a control of its own, so pressing it toggles the box by hand and then applies
    // the same rule as a click on the box.
    window_.On(kThumbnailSwitchLabel, ControlEvent::Press, [this](const EventDetail&) {
        forms::FormControl& thumbnails = window_.Control(kThumbnailSwitch);
        thumbnails.SetChecked(!thumbnails.Checked());
        HideThumbnailUnlessWanted();
    });
    window_.On(kThumbnail, ControlEvent::Press, [this](const EventDetail&) { OpenCurrentGoods(); });

    // ReloadGoodsList reads both boxes' checked states, so either box's click simply reloads.
    for (const wchar_t* box : {kShowNonFavourites, kShowFavourites})
        window_.On(box, ControlEvent::Click, [this](const EventDetail&) { ReloadGoodsList(); });
    const std::pair<const wchar_t*, const wchar_t*> labelledBoxes[] = {
        {kShowNonFavouritesLabel, kShowNonFavourites}, {kShowFavouritesLabel, kShowFavourites}};
    for (auto [label, box] : labelledBoxes) {
        window_.On(label, ControlEvent::Press, [this, box](const EventDetail&) {
            forms::FormControl& filter = window_.Control(box);
            filter.SetChecked(!filter.Checked());
            ReloadGoodsList();
        });
    }
    window_.On(kClearNonFavourites, ControlEvent::Click,
               [this](const EventDetail&) { ClearNonFavourites(); });
}

void GoodsList::OnColumnClick(int column) {
    // The reload reads SortColumn and SortAscending from state_, so the click must be recorded
    // before it.
    ClickColumnHeader(state_, column);
    ReloadGoodsList();
}

void GoodsList::ReloadGoodsList() {
    const GoodsOrder order = GoodsOrderFor(state_.SortColumn, state_.SortAscending);
    // Titles are rewritten only when the order gives them; title i goes to column
    // kFirstSortableColumn + i.
    if (order.headerTitles) {
        forms::ListViewControl list = List();
        for (size_t i = 0; i < order.headerTitles->size(); ++i)
            list.SetColumnTitle(kFirstSortableColumn + static_cast<int>(i),
                                Utf8ToWide((*order.headerTitles)[i]));
    }
    // If the store cannot be opened, the list keeps its previous rows and count untouched.
    if (!connection_.Open(databasePath_, Vendor().databasePassword.Reveal())) return;
    const std::vector<store::Condition> favourites = FavouriteConditions(
        window_.Control(kShowNonFavourites).Checked(), window_.Control(kShowFavourites).Checked());
    // FillGoodsList then sizes the list by whatever Count this opening leaves.
    shownGoods_.Open(connection_, GoodsListSource(WideToUtf8(memberId_), favourites,
                                                  state_.GoodsTitleFilter, order.ordering));
    FillGoodsList();
}

void GoodsList::FillGoodsList() {
    forms::ListViewControl list = List();
    // Redraw stays off until the pause goes out of scope at the end of the fill.
    const forms::ListRedrawPause pause(list.Handle());
    // A reload leaves no row selected and the list at its top, as a list filled anew is.
    list.DeleteAllItems();
    state_.LoadProgress = 0;
    const int count = shownGoods_.Count();
    // Sets only the number of rows; their texts come on request from the OnListCells handler.
    list.SetProgramRowCount(count);
    SetStatus(kStatusCount, GoodsCountText(count));
    // The list asks for the rows it shows, so the fill itself is immediate; the progress still
    // rises through the rows as it always has.
    ProgressRun progress(state_, kFillProgressLead, count,
                         [this](const std::string& text) { SetStatus(kStatusProgress, text); });
    // With zero rows the loop does not run and the progress only starts.
    for (int row = 1; row <= count; ++row)
        progress.Advance(row);
}

void GoodsList::ShowThumbnail() {
    forms::FormControl& thumbnail = window_.Control(kThumbnail);
    if (!window_.Control(kThumbnailSwitch).Checked()) {
        thumbnail.Hide();
        return;
    }
    // Window messages run while the picture is read; a click meanwhile starts no second read.
    if (fetchingThumbnail_) return;
    forms::ListViewControl list = List();
    const int current = list.CurrentItem();
    // With no current row the address is empty, no fetch runs, and the empty picture leads to the
    // thumbnail being hidden.
    const std::wstring address = current >= 0 ? list.Cell(current, kPictureColumn) : L"";
    std::string picture;
    if (!address.empty()) {
        // Taken before the wait so a closed window can be detected afterwards; members must not be
        // touched once it has expired.
        const std::weak_ptr<const bool> alive = lifetime_;
        fetchingThumbnail_ = true;
        picture = forms::FetchWhileMessagesRun(address, forms::kPictureFetch).value_or("");
        if (alive.expired()) return;  // the window closed meanwhile
        // Cleared only while the object still lives, so a click after a finished fetch can start a
        // new one.
        fetchingThumbnail_ = false;
    }
    thumbnail.SetPicture(picture);
    const SIZE size = thumbnail.PictureSize();
    // A zero width means nothing displayable arrived, for example a failed fetch read as an empty
    // picture.
    if (size.cx == 0) {
        thumbnail.Hide();
        return;
    }

    // The press in the coordinates of the page that holds both the list and the thumbnail.
    const HWND page = GetParent(thumbnail.Handle());
    POINT press{state_.LastPressX, state_.LastPressY};
    MapWindowPoints(list.Handle(), page, &press, 1);
    RECT area{};
    // The client rectangle starts at 0,0, so right and bottom are the page's width and height.
    GetClientRect(page, &area);
    const ThumbnailBox box =
        PlaceThumbnail(press.x, press.y, size.cx, size.cy, area.right, area.bottom);
    thumbnail.SetPlace({box.left, box.top, box.width, box.height});
    thumbnail.Show();
    // Over the list, which was made before it.
    SetWindowPos(thumbnail.Handle(), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void GoodsList::HideThumbnailUnlessWanted() {
    // Turning the switch on shows nothing until the next click in the list.
    if (!window_.Control(kThumbnailSwitch).Checked()) window_.Control(kThumbnail).Hide();
}

void GoodsList::OpenCurrentGoods() {
    forms::ListViewControl list = List();
    const int current = list.CurrentItem();
    if (current >= 0) OpenAddress(list.Cell(current, kUrlColumn));
}

template <typename StatementFor>
bool GoodsList::ExecuteForSelected(StatementFor statementFor) {
    forms::ListViewControl list = List();
    // Statements run on the rows selected when the call is made, then the caller reloads.
    const std::vector<int> selected = list.SelectedItems();
    if (selected.empty()) return false;
    for (int item : selected) {
        // A row whose id yields no statement is skipped.
        if (auto statement = statementFor(WideToUtf8(list.Cell(item, kIdColumn))))
            connection_.Execute(*statement);
    }
    // True whenever a row was selected, even if every statement was skipped.
    return true;
}

void GoodsList::MarkFavourites() {
    if (!ExecuteForSelected(MarkFavouriteStatement))
        skin::SkinnedMessageBox(window_.Handle(), L"最少要选择1个记录才能加入收藏！", MB_OK);
    // The reload runs even when the warning was shown.
    ReloadGoodsList();
}

void GoodsList::DeleteSelected() {
    // Only a return of 0 goes on to delete; any other answer leaves the rows.
    if (skin::SkinnedMessageBox(window_.Handle(), L"确定要删除吗？", MB_OKCANCEL, L"提示") != 0)
        return;
    if (!ExecuteForSelected(DeleteGoodsStatement))
        skin::SkinnedMessageBox(window_.Handle(), L"最少要选择1个记录才能删除！", MB_OK);
    ReloadGoodsList();
}

void GoodsList::ClearNonFavourites() {
    if (skin::SkinnedMessageBox(window_.Handle(), L"确定要删除列表中所有未收藏的信息吗？",
                                MB_OKCANCEL, L"青禾 - 提示：") != 0)
        return;
    connection_.Execute(DeleteNonFavouritesStatement());
    ReloadGoodsList();
}

void GoodsList::SetStatus(int item, const std::string& text) {
    // Without a skin engine the status text is dropped.
    if (skin::SkinEngine* skin = skin::SkinEngine::Instance())
        skin->SetStatusItem(window_.Handle(), item, Utf8ToWide(text));
}

}  // namespace qinghe
