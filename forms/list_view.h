// A report list view seen through the operations the client's lists need: columns with titles
// and widths, rows of cell texts, the selection and the current row. A thin view over the window
// handle; the form owns the window.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>
#include <vector>

namespace qinghe::forms {

class ListViewControl {
  public:
    explicit ListViewControl(HWND list) : list_(list) {}
    HWND Handle() const { return list_; }

    int ColumnCount() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    std::wstring ColumnTitle(int column) const;
    void SetColumnTitle(int column, std::wstring_view title);

    int ItemCount() const;
    void DeleteAllItems();
    // Makes room for `count` rows at once, before they are appended one by one.
    void ReserveItems(int count);
    // A list whose rows the program keeps (kProgramRows) now has `count` of them.
    void SetProgramRowCount(int count);
    // Appends a row whose first cell is `firstCell`; returns its index.
    int AppendItem(std::wstring_view firstCell);
    void SetCell(int item, int column, std::wstring_view text);
    std::wstring Cell(int item, int column) const;

    // Indices of the selected rows, in ascending order.
    std::vector<int> SelectedItems() const;
    // The row the user last chose (the selection mark) while it is selected, else the first
    // selected row, else -1.
    int CurrentItem() const;
    // Makes `item` the only selected row and the current one.
    void SelectOnly(int item);

    // Every row of a report view is as high as the images of its small-image list; the list
    // does not take ownership.
    void SetSmallImageList(HIMAGELIST images);

  private:
    HWND list_;
};

// Keeps a list from painting while it lives, so that a list whose rows are all replaced is painted
// once, when they are in, rather than row by row; then the list and its frame (whose scroll bars
// may have changed) are painted again, whole.
class ListRedrawPause {
  public:
    explicit ListRedrawPause(HWND list);
    ~ListRedrawPause();
    ListRedrawPause(const ListRedrawPause&) = delete;
    ListRedrawPause& operator=(const ListRedrawPause&) = delete;

  private:
    HWND list_;
};

}  // namespace qinghe::forms
