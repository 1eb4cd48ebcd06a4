/*
 * Defines the promotion window's form: a multi-line edit for the text, a status label, the copy
 * button, and the close-after-copy box with its label. The constructor registers the handlers once
 * on the form. OnCreated loads PromotionText into the edit and skins the window. Every text change
 * checks the address against PromotionAddress. Copy selects the whole edit, copies it, reports so
 * in the status label and closes the window when the box is ticked.
 */
#include "goods/win/link_window.h"

#include "goods/promotion_text.h"
#include "goods/win/small_window_skin.h"
#include "util/gbk.h"

namespace qinghe {

namespace {

using forms::ControlDefinition;
using forms::ControlKind;
using forms::kOnWindow;

constexpr wchar_t kText[] = L"编辑框1";
constexpr wchar_t kStatus[] = L"透明标签1";
constexpr wchar_t kCloseAfterCopy[] = L"选择框1";

const ControlDefinition kControls[] = {
    {kText,
     ControlKind::EditBox,
     kOnWindow,
     {0, 33, 452, 200},
     {},
     {},
     {},
     forms::kMultiline,
     {.fontFace = L"宋体",
      .fontHeight = 14,
      .textColour = RGB(0, 0, 0),
      .backColour = RGB(255, 255, 255)}},
    {kStatus, ControlKind::TransparentLabel, kOnWindow, {24, 245, 216, 24}},
    {L"按钮1", ControlKind::Button, kOnWindow, {264, 241, 96, 32}, L"复制"},
    {kCloseAfterCopy, ControlKind::CheckBox, kOnWindow, {367, 251, 16, 13}},
    {L"透明标签2", ControlKind::TransparentLabel, kOnWindow, {384, 247, 64, 24}, L"复制后关闭"},
};

const forms::FormDefinition kLinkForm{.caption = L"请不要修改购买地址，否则收不到返利。",
                                      .width = 460,
                                      .height = 280,
                                      .controls = kControls,
                                      .minimizeBox = false};

}  // namespace

// Handlers are registered once here; the same form object is loaded each time ShowModal is called.
LinkWindow::LinkWindow(const PurchaseState& state) : state_(state), form_(kLinkForm) {
    form_.OnCreated([this] { OnCreated(); });
    form_.On(kText, forms::ControlEvent::TextChange,
             [this](const forms::EventDetail&) { CheckAddress(); });
    form_.On(L"按钮1", forms::ControlEvent::Click, [this](const forms::EventDetail&) { Copy(); });
    // The label is separate from the box, so pressing it toggles the box by hand.
    form_.On(L"透明标签2", forms::ControlEvent::Press, [this](const forms::EventDetail&) {
        forms::FormControl& box = form_.Control(kCloseAfterCopy);
        box.SetChecked(!box.Checked());
    });
}

void LinkWindow::OnCreated() {
    form_.Control(kText).SetText(Utf8ToWide(state_.PromotionText));
    SkinSmallWindow(form_.Handle());
}

void LinkWindow::CheckAddress() {
    // The warning is not taken back when the address is typed in again: only a copy replaces it.
    if (!KeepsPurchaseAddress(WideToUtf8(form_.Control(kText).Text()), state_.PromotionAddress))
        form_.Control(kStatus).SetText(L"错误，购买地址不能修改！");
}

void LinkWindow::Copy() {
    HWND text = form_.Control(kText).Handle();
    // A start of 0 and an end of -1 select the whole text, so the copy takes all of it, edits
    // included.
    SendMessageW(text, EM_SETSEL, 0, -1);
    // A Unicode edit control puts its selection on the clipboard as Unicode text.
    SendMessageW(text, WM_COPY, 0, 0);
    form_.Control(kStatus).SetText(L"已复制到剪贴板。");
    // Destroying the form ends the modal load, so ShowModal returns.
    if (form_.Control(kCloseAfterCopy).Checked()) form_.Destroy();
}

}  // namespace qinghe
