#include "skin/utility_service.h"

#include <commctrl.h>

#include <string>
#include <string_view>

#include "skin/stripe_tile.h"
#include "util/win/handles.h"
#include "util/win/whole_file.h"

namespace qinghe::skin {

namespace {

constexpr wchar_t kTileFileName[] = L"loulou_lv.lou";

// The height of one row of a list that has too few rows to measure. The list's own layout tells
// it where it can (the space three rows need less the space two rows need); otherwise it is the
// height of the list's font or of its small icons, whichever is taller, and one pixel of padding.
int RowHeightWithoutRows(HWND listView) {
    const auto two = SendMessageW(listView, LVM_APPROXIMATEVIEWRECT, 2, MAKELPARAM(-1, -1));
    const auto three = SendMessageW(listView, LVM_APPROXIMATEVIEWRECT, 3, MAKELPARAM(-1, -1));
    const int fromLayout = static_cast<int>(HIWORD(three)) - static_cast<int>(HIWORD(two));
    if (fromLayout > 0) return fromLayout;

    int height = 0;
    if (WindowDc dc(listView); dc.Get()) {
        auto font = reinterpret_cast<HFONT>(SendMessageW(listView, WM_GETFONT, 0, 0));
        SelectedObject selected(dc.Get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc.Get(), &metrics)) height = metrics.tmHeight;
    }
    auto icons =
        reinterpret_cast<HIMAGELIST>(SendMessageW(listView, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    int iconWidth = 0, iconHeight = 0;
    if (icons && ImageList_GetIconSize(icons, &iconWidth, &iconHeight) && iconHeight > height) {
        height = iconHeight;
    }
    return height > 0 ? height + 1 : 0;
}

std::wstring TileFilePath() {
    wchar_t folder[MAX_PATH]{};
    const DWORD length = GetEnvironmentVariableW(L"TEMP", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder) + L"\\" + kTileFileName;
}

}  // namespace

int UtilityService::MeasureRowHeight(HWND, HWND listView) {
    // A row that does not exist has no position; some list views answer one all the same.
    if (SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0) < 2) return 0;
    POINT first{0, 0};
    POINT second{0, 0};
    SendMessageW(listView, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(listView, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&second));
    return second.y - first.y;
}

void UtilityService::StripeListView(HWND window, HWND listView, std::optional<COLORREF> stripe,
                                    std::optional<COLORREF> background) {
    int rowHeight = MeasureRowHeight(window, listView);
    // The list is usually still empty when it is striped: measured from the list's font instead,
    // the stripes still alternate once rows come.
    if (rowHeight < 1) rowHeight = RowHeightWithoutRows(listView);
    const auto tile = StripeTileBitmap(rowHeight, stripe.value_or(kDefaultStripeColour),
                                       background.value_or(kDefaultStripeBackground));
    SendMessageW(listView, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
    const std::wstring path = TileFilePath();
    const std::string_view bytes(reinterpret_cast<const char*>(tile.data()), tile.size());
    // The tile is the same at almost every start; writing and flushing it again would cost the
    // start a disk flush for nothing.
    if (tile.empty() || path.empty() ||
        (ReadWholeFile(path) != bytes && !WriteWholeFile(path, bytes)))
        return;
    LVBKIMAGEW image{};
    image.ulFlags = LVBKIF_SOURCE_URL | LVBKIF_STYLE_TILE;
    image.pszImage = const_cast<wchar_t*>(path.c_str());
    SendMessageW(listView, LVM_SETBKIMAGEW, 0, reinterpret_cast<LPARAM>(&image));
}

}  // namespace qinghe::skin
