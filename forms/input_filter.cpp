/*
 * Subclasses an edit box so that each WM_CHAR passes through Accepts before the edit sees it, with
 * the NumberInput kind carried as the hook's data. Decimal boxes also rewrite their text through
 * NormalisedDecimalText when they lose the focus.
 */
#include "forms/input_filter.h"

#include <commctrl.h>

#include <string>

#include "util/gbk.h"
#include "util/money.h"
#include "util/win/window_subclass.h"
#include "util/win/window_text.h"

namespace qinghe::forms {

namespace {

bool Accepts(NumberInput kind, wchar_t typed) {
    if (typed < L' ') return true;  // backspace, Ctrl+V, Ctrl+C, Ctrl+X, Ctrl+A …
    if (typed >= L'0' && typed <= L'9') return true;
    // A minus sign is accepted at any position in the text.
    if (typed == L'-') return true;
    return kind == NumberInput::Decimal && typed == L'.';
}

LRESULT CALLBACK FilterProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                            std::uintptr_t data) {
    auto kind = static_cast<NumberInput>(data);
    switch (message) {
        case WM_CHAR:
            if (!Accepts(kind, static_cast<wchar_t>(wParam))) return 0;
            break;
        case WM_KILLFOCUS:
            if (kind == NumberInput::Decimal) {
                // The edit handles its own focus loss first; only then is its text replaced.
                LRESULT result = CallNextHook(edit, message, wParam, lParam);
                SetWindowTextW(edit, NormalisedDecimalText(WindowTextOf(edit)).c_str());
                return result;
            }
            break;
    }
    return CallNextHook(edit, message, wParam, lParam);
}

}  // namespace

void FilterNumberInput(HWND edit, NumberInput kind) {
    AddHook(edit, FilterProc, static_cast<std::uintptr_t>(kind));
}

std::wstring NormalisedDecimalText(const std::wstring& text) {
    double number = ReadNumber(WideToUtf8(text));
    // A number of exactly 0 gives empty text rather than a zero.
    return number == 0 ? std::wstring() : Utf8ToWide(PlainDecimalText(number));
}

}  // namespace qinghe::forms
