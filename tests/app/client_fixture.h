// The client driven from its start on real windows, with the hands its tests share: clicks and
// presses on controls, the goods list's rows, headers and context menu.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "goods/win/goods_list.h"
#include "tests/app/main_window_fixture.h"

namespace qinghe::testing {

class ClientTest : public MainWindowTest {
  protected:
    // The program's end: its windows go, then the exit routine.
    void Stop() { StopProgram(); }

    skin::SkinWindowRecord* SkinRecordOf(HWND window) {
        return Program().Skin->Record(Program().Skin->IndexOf(window));
    }

    void Click(forms::FormControl& control) { SendMessageW(control.Handle(), BM_CLICK, 0, 0); }
    void Press(forms::FormControl& control) {
        SendMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    void Register(const std::wstring& number) {
        SetWindowTextW(Registration().Form().Control(registration_window::kMemberNumber).Handle(),
                       number.c_str());
        Click(Registration().Form().Control(registration_window::kEnterButton));
    }
    void ClickHeader(int column) {
        HWND header = ListView_GetHeader(Goods().Handle());
        RECT bounds{};
        Header_GetItemRect(header, column, &bounds);
        LPARAM at = MAKELPARAM((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(header, WM_LBUTTONUP, 0, at);
    }
    POINT RowPoint(int item) {
        RECT row{};
        ListView_GetItemRect(Goods().Handle(), item, &row, LVIR_BOUNDS);
        return {200, (row.top + row.bottom) / 2};
    }
    void PressRow(int item) {
        POINT at = RowPoint(item);
        SendMessageW(Goods().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(Goods().Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    void SelectRows(std::initializer_list<int> items) {
        ListView_SetItemState(Goods().Handle(), -1, 0, LVIS_SELECTED);
        for (int item : items)
            ListView_SetItemState(Goods().Handle(), item, LVIS_SELECTED, LVIS_SELECTED);
    }
    // A right click on a row, and the context menu's item `text` chosen with the keyboard (whose
    // arrows pass over the separators).
    void ChooseFromContextMenu(int item, std::wstring_view text) {
        int downs = 0;
        for (const forms::MenuItem& entry : Main().Goods()->ContextMenu()) {
            if (entry.text.empty()) continue;
            ++downs;
            if (entry.text == text) break;
        }
        POINT at = RowPoint(item);
        // The list looks for the release in its queue while it decides between click and drag,
        // and runs the messages before it: the keys for the menu must come after it.
        PostMessageW(Goods().Handle(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        for (int i = 0; i < downs; ++i)
            PostMessageW(Main().Form().Handle(), WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(Main().Form().Handle(), WM_KEYDOWN, VK_RETURN, 0);
        SendMessageW(Goods().Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        forms::WaitWhileMessagesRun(0);
    }
    std::vector<std::wstring> Column(int column) {
        std::vector<std::wstring> cells;
        for (int item = 0; item < Goods().ItemCount(); ++item)
            cells.push_back(Goods().Cell(item, column));
        return cells;
    }
};

}  // namespace qinghe::testing
