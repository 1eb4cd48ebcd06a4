/*
 * Wraps one tooltip control: Create makes the window and records the owner, and each later call
 * fills a tool description from that owner and an id through ToolInfo, then sends the matching
 * tooltip message. Every public call made after a failed Create returns false or does nothing,
 * because each one checks the window first.
 */
#include "imaging/tooltip.h"

#include <commctrl.h>

namespace qinghe::imaging {

namespace {

constexpr int kReshowMilliseconds = 500;

}  // namespace

bool Tooltip::Create(HWND owner, bool balloon) {
    const DWORD style = TTS_ALWAYSTIP | (balloon ? TTS_BALLOON : 0);
    // No parent is passed, so the tooltip is a top-level popup; the owner is named on each tool
    // instead.
    window_.Reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    owner_ = owner;
    if (!window_) return false;
    // While the pointer rests on a tool the control checks every reshow period whether it has
    // left; the default 100 ms keeps an idle program waking ten times a second.
    SendMessageW(window_.Get(), TTM_SETDELAYTIME, TTDT_RESHOW, kReshowMilliseconds);
    return true;
}

TTTOOLINFOW Tooltip::ToolInfo(UINT id) const {
    TTTOOLINFOW info{};
    // The size without the last member, which older common controls reject.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_SUBCLASS lets the control watch the owner's mouse messages itself. Without TTF_IDISHWND,
    // uId is a plain id, and the tool's area is the rect that each caller fills in.
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = owner_;
    // A tool is identified by the owner and this id, so DelTool, NewToolRect and UpdateTipText
    // reach only a tool that was added with the same id.
    info.uId = id;
    return info;
}

bool Tooltip::AddTool(const RECT& rect, const std::wstring& text, UINT id) {
    if (!window_) return false;
    TTTOOLINFOW info = ToolInfo(id);
    info.rect = rect;
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    return SendMessageW(window_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void Tooltip::DelTool(UINT id) {
    if (!window_) return;
    TTTOOLINFOW info = ToolInfo(id);
    SendMessageW(window_.Get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Tooltip::NewToolRect(UINT id, const RECT& rect) {
    if (!window_) return;
    TTTOOLINFOW info = ToolInfo(id);
    info.rect = rect;
    SendMessageW(window_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void Tooltip::UpdateTipText(UINT id, const std::wstring& text) {
    if (!window_) return;
    TTTOOLINFOW info = ToolInfo(id);
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(window_.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void Tooltip::SetTipBkColor(COLORREF colour) {
    if (window_) SendMessageW(window_.Get(), TTM_SETTIPBKCOLOR, colour, 0);
}

void Tooltip::SetTipTextColor(COLORREF colour) {
    if (window_) SendMessageW(window_.Get(), TTM_SETTIPTEXTCOLOR, colour, 0);
}

void Tooltip::SetMaxTipWidth(int width) {
    if (window_) SendMessageW(window_.Get(), TTM_SETMAXTIPWIDTH, 0, width);
}

}  // namespace qinghe::imaging
