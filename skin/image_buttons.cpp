// Turning an existing push button into a picture button: the record the button painters draw
// from, its tip, the owner-draw style and the subclassing.
#include "skin/control_painters.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"

namespace qinghe::skin {

namespace {

// The owning skinned window: the first window in the table going up from the button's parent.
int OwningWindowIndex(SkinEngine& engine, HWND button) {
    for (HWND w = GetParent(button); w; w = GetParent(w)) {
        if (int index = engine.FindByHandle(w)) return index;
    }
    return 0;
}

struct ButtonSlot {
    ButtonRecord* record = nullptr;
    int index = 0;
    bool isNew = false;
};

ButtonSlot FindOrAddButton(SkinWindowRecord& window, HWND button) {
    for (size_t i = 0; i < window.Buttons.size(); ++i) {
        if (window.Buttons[i].Handle == button) {
            return {&window.Buttons[i], static_cast<int>(i) + 1, false};
        }
    }
    window.Buttons.emplace_back();
    return {&window.Buttons.back(), static_cast<int>(window.Buttons.size()), true};
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), length + 1));
    return text;
}

void SetTip(ButtonRecord& record, HWND button, const std::wstring& tipText) {
    if (tipText.empty()) return;
    if (!record.Tooltip.Handle()) {
        record.Tooltip.Create(button);
        RECT client{};
        GetClientRect(button, &client);
        record.Tooltip.AddTool(client, tipText, 1);
    } else {
        record.Tooltip.UpdateTipText(1, tipText);
    }
}

void FinishPictureButton(ButtonSlot slot, HWND button, int windowIndex) {
    SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | BS_OWNERDRAW);
    if (!slot.isNew) return;
    SetIntProperty(button, kOwnerIndexProperty, windowIndex);
    SetIntProperty(button, kIndexProperty, slot.index);
    slot.record->PrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc)));
    SetIntProperty(button, kPreviousProcProperty,
                   reinterpret_cast<std::intptr_t>(slot.record->PrevProc));
}

}  // namespace

bool SkinEngine::MakeImageButton(HWND button, std::optional<Bytes> picture,
                                 std::optional<int> layout, std::optional<std::wstring> tipText) {
    const int windowIndex = OwningWindowIndex(*this, button);
    if (!windowIndex) return false;
    ButtonSlot slot = FindOrAddButton(*Record(windowIndex), button);
    ButtonRecord& record = *slot.record;
    record.Handle = button;
    record.Kind = ButtonKind::ImageButton;
    record.Image = picture.value_or(Bytes{});
    record.IconBeside = layout.value_or(0);
    record.Caption = WindowText(button);
    SetTip(record, button, tipText.value_or(L""));
    FinishPictureButton(slot, button, windowIndex);
    return true;
}

bool SkinEngine::MakeFourStateButton(HWND button, Bytes picture, std::optional<Bytes> hotPicture,
                                     std::optional<Bytes> pressedPicture,
                                     std::optional<Bytes> disabledPicture,
                                     std::optional<std::wstring> tipText) {
    const int windowIndex = OwningWindowIndex(*this, button);
    if (!windowIndex) return false;
    ButtonSlot slot = FindOrAddButton(*Record(windowIndex), button);
    ButtonRecord& record = *slot.record;
    record.Handle = button;
    record.Kind = ButtonKind::FourStateButton;
    record.Image = std::move(picture);
    record.HotImage = hotPicture.value_or(Bytes{});
    record.PressedImage = pressedPicture.value_or(Bytes{});
    record.DisabledImage = disabledPicture.value_or(Bytes{});
    SetTip(record, button, tipText.value_or(L""));
    FinishPictureButton(slot, button, windowIndex);
    return true;
}

}  // namespace qinghe::skin
