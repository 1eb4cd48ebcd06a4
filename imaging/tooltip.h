// A small owner of one tooltip control ("tooltips_class32") whose tools are rectangles of one
// owner window, addressed by id. The tooltip window is destroyed with the object.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "util/win/handles.h"

namespace qinghe::imaging {

class Tooltip {
  public:
    // A top-level tooltip window, always shown (also for inactive windows), balloon-shaped when
    // asked; tools are registered for `owner`. False when the window cannot be made.
    bool Create(HWND owner, bool balloon = false);
    // Registers a tool that subclasses the owner to see the mouse.
    bool AddTool(const RECT& rect, const std::wstring& text, UINT id);
    void DelTool(UINT id);
    void NewToolRect(UINT id, const RECT& rect);
    void UpdateTipText(UINT id, const std::wstring& text);
    void SetTipBkColor(COLORREF colour);
    void SetTipTextColor(COLORREF colour);
    void SetMaxTipWidth(int width);
    // Null until Create has run.
    HWND Handle() const { return window_.Get(); }

  private:
    TTTOOLINFOW ToolInfo(UINT id) const;

    UniqueWindow window_;
    HWND owner_ = nullptr;
};

}  // namespace qinghe::imaging
