// Turning an existing push button into a picture button: the record the button painters draw
// from, its tip, the owner-draw style and the subclassing.
#include "skin/control_lists.h"
#include "skin/control_painters.h"
#include "skin/skin_engine.h"
#include "skin/window_properties.h"
#include "util/win/window_text.h"

namespace qinghe::skin {

namespace {

// A button's record in its window's Buttons list, its 1-based index, and whether it was appended
// just now.
struct ButtonSlot {
    ButtonRecord* record = nullptr;
    int index = 0;
    bool isNew = false;
};

// An existing record is reused, so converting a button twice keeps a single entry; otherwise one
// is appended.
ButtonSlot FindOrAddButton(SkinWindowRecord& window, HWND button) {
    if (const int index = FindControl(window.Buttons, button)) {
        return {&window.Buttons[index - 1], index, false};
    }
    const int index = AppendControl(window.Buttons, button);
    return {&window.Buttons[index - 1], index, true};
}

// An empty tip leaves any existing tooltip untouched. The first tip creates a tooltip with tool 1
// over the button's client area at that moment; later tips only change that tool's text.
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

// Owner-draw is added so that the button painters draw the button. Only a newly added record is
// subclassed, so a button converted twice is hooked once.
void FinishPictureButton(ButtonSlot slot, HWND button, int windowIndex) {
    SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | BS_OWNERDRAW);
    if (slot.isNew) SubclassControl(*slot.record, slot.index, windowIndex, ButtonProc);
}

}  // namespace

bool SkinEngine::MakeImageButton(HWND button, std::optional<Bytes> picture,
                                 std::optional<int> layout, std::optional<std::wstring> tipText) {
    // Fails when the button's parent lies on no skinned window. Unset options give an empty
    // picture and layout 0; the caption is copied from the button's text at this moment.
    const int windowIndex = OwningWindowIndex(*this, GetParent(button));
    if (!windowIndex) return false;
    ButtonSlot slot = FindOrAddButton(*Record(windowIndex), button);
    ButtonRecord& record = *slot.record;
    record.Handle = button;
    record.Kind = ButtonKind::ImageButton;
    record.Image = picture.value_or(Bytes{});
    record.IconBeside = layout.value_or(0);
    record.Caption = WindowTextOf(button);
    SetTip(record, button, tipText.value_or(L""));
    FinishPictureButton(slot, button, windowIndex);
    return true;
}

bool SkinEngine::MakeFourStateButton(HWND button, Bytes picture, std::optional<Bytes> hotPicture,
                                     std::optional<Bytes> pressedPicture,
                                     std::optional<Bytes> disabledPicture,
                                     std::optional<std::wstring> tipText) {
    const int windowIndex = OwningWindowIndex(*this, GetParent(button));
    if (!windowIndex) return false;
    // Hot, pressed and disabled pictures that are not given are stored as empty byte strings; no
    // caption is recorded here.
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
