// The ways a goods row's rebate link leaves the program: the purchase opens its address in the
// browser ("购买", a double click on the list), the promotion shows a ready-made text with the
// address to pass on (LinkWindow), and the calculator works out the rebate for another amount
// (RebateCalculatorWindow). One GoodsPurchase lives while the main window is loaded and works on
// its goods list "超级列表框1".
#pragma once

#include "forms/form.h"
#include "goods/purchase_state.h"
#include "goods/win/link_window.h"
#include "goods/win/rebate_calculator_window.h"

namespace qinghe {

class GoodsPurchase {
  public:
    GoodsPurchase(forms::Form& window, PurchaseState& state);
    GoodsPurchase(const GoodsPurchase&) = delete;
    GoodsPurchase& operator=(const GoodsPurchase&) = delete;

    // Registers the list's double click.
    void Bind();

    void Purchase();
    void Promote();
    void CalculateRebate();

    LinkWindow& Link() { return link_; }
    RebateCalculatorWindow& Calculator() { return calculator_; }

  private:
    forms::Form& window_;
    PurchaseState& state_;
    LinkWindow link_;
    RebateCalculatorWindow calculator_;
};

}  // namespace qinghe
