// Number input for edit boxes. Typed characters other than the digits and "-" (and "." for
// decimal input) are refused; control keys pass, and with them pasting (Ctrl+V, the context
// menu), which is deliberately left unfiltered. A decimal box also rewrites its text when it loses
// the focus: the plain decimal form of the number the text starts with, a zero becoming empty
// text, which raises the box's text-changed notification again.
#pragma once

#include <windows.h>

#include <string>

namespace qinghe::forms {

enum class NumberInput { Integer, Decimal };

void FilterNumberInput(HWND edit, NumberInput kind);

// The text a decimal box shows after losing the focus, for the text it had.
std::wstring NormalisedDecimalText(const std::wstring& text);

}  // namespace qinghe::forms
