// The rebate calculator: the member types the amount actually paid for a goods row and sees the
// rebate that belongs to it, the listed rebate scaled by paid amount / listed price.
#pragma once

#include "forms/form.h"
#include "goods/purchase_state.h"

namespace qinghe {

class RebateCalculatorWindow {
  public:
    explicit RebateCalculatorWindow(PurchaseState& state);
    RebateCalculatorWindow(const RebateCalculatorWindow&) = delete;
    RebateCalculatorWindow& operator=(const RebateCalculatorWindow&) = delete;

    // Shows the calculator for CalcPaidDefault, CalcRebate and CalcPrice over `owner` and
    // returns when it is closed.
    void ShowModal(HWND owner) { form_.LoadModal(owner); }
    forms::Form& Form() { return form_; }

  private:
    void OnCreated();
    void Compute();

    PurchaseState& state_;
    forms::Form form_;
};

}  // namespace qinghe
