// The promotion window: the promotion text of one goods row, to be copied and passed on. The text
// stays editable, but the address in it must not change: an edit that loses the address shows a
// warning until the next copy. The copy puts the whole text on the clipboard and, when
// "复制后关闭" is ticked, closes the window.
#pragma once

#include "forms/form.h"
#include "goods/purchase_state.h"

namespace qinghe {

class LinkWindow {
  public:
    explicit LinkWindow(const PurchaseState& state);
    LinkWindow(const LinkWindow&) = delete;
    LinkWindow& operator=(const LinkWindow&) = delete;

    // Shows PromotionText over `owner` and returns when the window is closed.
    void ShowModal(HWND owner) { form_.LoadModal(owner); }
    forms::Form& Form() { return form_; }

  private:
    void OnCreated();
    void CheckAddress();
    void Copy();

    const PurchaseState& state_;
    forms::Form form_;
};

}  // namespace qinghe
