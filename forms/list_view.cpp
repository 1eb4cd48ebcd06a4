/*
 * Thin wrapper over a list view's window handle. Each method sends one or two list-view messages
 * and converts between std::wstring and the fixed buffers those messages use. Column methods work
 * through the list's header and item methods through row indexes. The selection methods treat the
 * selection mark as the current row. ListRedrawPause brackets bulk changes so that the list draws
 * once, at the end.
 */
#include "forms/list_view.h"

namespace qinghe::forms {

namespace {
constexpr int kTextBufferSize = 4096;  // long enough for any title or cell the client writes
}

int ListViewControl::ColumnCount() const {
    HWND header = ListView_GetHeader(list_);
    // A list without a header window reports no columns.
    return header ? Header_GetItemCount(header) : 0;
}

int ListViewControl::ColumnWidth(int column) const {
    return ListView_GetColumnWidth(list_, column);
}

void ListViewControl::SetColumnWidth(int column, int width) {
    ListView_SetColumnWidth(list_, column, width);
}

std::wstring ListViewControl::ColumnTitle(int column) const {
    std::wstring title(kTextBufferSize, L'\0');
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT;
    info.pszText = title.data();
    info.cchTextMax = kTextBufferSize;
    // A failed read, such as a column index past the last one, gives an empty title.
    if (!SendMessageW(list_, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info))) return {};
    // The title is cut at its terminator, and the rest of the buffer is dropped.
    title.resize(wcslen(title.c_str()));
    return title;
}

void ListViewControl::SetColumnTitle(int column, std::wstring_view title) {
    std::wstring text(title);
    LVCOLUMNW info{};
    // The alignment goes with the title: some list views rebuild the header item's format from
    // what a change carries, and a title alone would leave a right-aligned column left-aligned.
    info.mask = LVCF_FMT;
    if (!SendMessageW(list_, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info))) return;
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.pszText = text.data();
    SendMessageW(list_, LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
}

int ListViewControl::ItemCount() const {
    return ListView_GetItemCount(list_);
}

void ListViewControl::DeleteAllItems() {
    ListView_DeleteAllItems(list_);
}

void ListViewControl::ReserveItems(int count) {
    // Only sets aside room for count rows before they are added; the two flags keep the list from
    // repainting or scrolling.
    ListView_SetItemCountEx(list_, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void ListViewControl::SetProgramRowCount(int count) {
    // For a list whose rows the program keeps, this is the row count itself; with no flags the
    // list repaints and may scroll.
    ListView_SetItemCountEx(list_, count, 0);
}

int ListViewControl::AppendItem(std::wstring_view firstCell) {
    std::wstring text(firstCell);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // Inserting at the current count appends the row; the return is the new row's index, or -1
    // when the insertion fails.
    item.iItem = ItemCount();
    item.pszText = text.data();
    return static_cast<int>(
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListViewControl::SetCell(int item, int column, std::wstring_view text) {
    std::wstring copy(text);
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = copy.data();
    SendMessageW(list_, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
}

std::wstring ListViewControl::Cell(int item, int column) const {
    std::wstring text(kTextBufferSize, L'\0');
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = text.data();
    cell.cchTextMax = kTextBufferSize;
    auto length = SendMessageW(list_, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
    // The message returns the number of characters it copied, and that number trims the buffer to
    // the cell's text.
    text.resize(static_cast<size_t>(length));
    return text;
}

std::vector<int> ListViewControl::SelectedItems() const {
    std::vector<int> selected;
    for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
        selected.push_back(i);
    return selected;
}

int ListViewControl::CurrentItem() const {
    int mark = ListView_GetSelectionMark(list_);
    // The selection mark counts only while its row is still selected; otherwise the first selected
    // row is returned, or -1 when no row is selected.
    if (mark >= 0 && ListView_GetItemState(list_, mark, LVIS_SELECTED)) return mark;
    return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

void ListViewControl::SelectOnly(int item) {
    // Item -1 applies to every row, so all selection and focus are cleared before the one row gets
    // both; setting the mark then makes CurrentItem return it.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list_, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetSelectionMark(list_, item);
}

void ListViewControl::SetSmallImageList(HIMAGELIST images) {
    // Without this style a list destroys its image lists when it goes, and one list shared by
    // several would be destroyed again by each.
    SetWindowLongPtrW(list_, GWL_STYLE, GetWindowLongPtrW(list_, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    ListView_SetImageList(list_, images, LVSIL_SMALL);
}

ListRedrawPause::ListRedrawPause(HWND list) : list_(list) {
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
}

ListRedrawPause::~ListRedrawPause() {
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    // Redraw was off during the pause, so the whole list and its header are invalidated and
    // repainted once.
    RedrawWindow(list_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace qinghe::forms
