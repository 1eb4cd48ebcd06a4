/*
 * Defines the calculator's form: the paid-amount edit, two labels for the listed rebate and price,
 * the result label and an OK button. OnCreated fills these from PurchaseState. Each change of the
 * amount runs Compute, which stores the unrounded rebate in ActualRebate and shows it rounded.
 * Example: rebate 8, price 100 and a typed 33.4 give 0.08 × 33.4 = 2.672, shown as "2.67 元". A
 * price of 0 shows kNoRebateRatioText instead.
 */
#include "goods/win/rebate_calculator_window.h"

#include "goods/rebate_calculator.h"
#include "goods/win/small_window_skin.h"
#include "util/gbk.h"
#include "util/money.h"

namespace qinghe {

namespace {

using forms::ControlDefinition;
using forms::kOnWindow;

constexpr auto Label = forms::ControlKind::TransparentLabel;
constexpr wchar_t kPaid[] = L"编辑框1";
constexpr wchar_t kResult[] = L"透明标签6";

const ControlDefinition kControls[] = {
    {L"透明标签1", Label, kOnWindow, {16, 55, 88, 32}, L"实际成交金额："},
    {kPaid,
     forms::ControlKind::EditBox,
     kOnWindow,
     {104, 55, 112, 32},
     {},
     {},
     {},
     forms::kCentred | forms::kDecimalInput},
    {L"透明标签2", Label, kOnWindow, {224, 59, 40, 24}, L"元"},
    {L"透明标签3", Label, kOnWindow, {40, 103, 224, 24}},
    {L"透明标签4", Label, kOnWindow, {64, 144, 200, 24}},
    {L"透明标签5", Label, kOnWindow, {16, 178, 88, 32}, L"实际返利金额："},
    {kResult, Label, kOnWindow, {112, 159, 152, 72}},
    {L"按钮1", forms::ControlKind::Button, kOnWindow, {288, 215, 72, 32}, L"确定"},
};

const forms::FormDefinition kCalculatorForm{.caption = L"计算实际应返利的金额",
                                            .width = 380,
                                            .height = 250,
                                            .controls = kControls,
                                            .minimizeBox = false};

}  // namespace

RebateCalculatorWindow::RebateCalculatorWindow(PurchaseState& state)
    : state_(state), form_(kCalculatorForm) {
    form_.OnCreated([this] { OnCreated(); });
    // Runs on every keystroke; an amount with no number reads as 0, so the result shows 0.
    form_.On(kPaid, forms::ControlEvent::TextChange,
             [this](const forms::EventDetail&) { Compute(); });
    // Destroying the form ends the modal load and returns from ShowModal.
    form_.On(L"按钮1", forms::ControlEvent::Click,
             [this](const forms::EventDetail&) { form_.Destroy(); });
}

void RebateCalculatorWindow::OnCreated() {
    // Setting the amount computes the first result.
    form_.Control(kPaid).SetText(Utf8ToWide(PlainDecimalText(state_.CalcPaidDefault)));
    // Compute reads the rebate and price from state_, not from these labels, so setting them after
    // the amount changes no result.
    form_.Control(L"透明标签3").SetText(Utf8ToWide(ListedRebateText(state_.CalcRebate)));
    form_.Control(L"透明标签4").SetText(Utf8ToWide(ListedPriceText(state_.CalcPrice)));
    SkinSmallWindow(form_.Handle());
}

void RebateCalculatorWindow::Compute() {
    state_.ActualRebate =
        ActualRebate(state_.CalcRebate, state_.CalcPrice, WideToUtf8(form_.Control(kPaid).Text()));
    form_.Control(kResult).SetText(Utf8ToWide(ActualRebateText(state_.ActualRebate)));
}

}  // namespace qinghe
