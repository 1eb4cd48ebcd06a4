/*
 * Wraps GetOpenFileNameW. DialogFilter turns the forms' "|"-separated filter into the
 * NUL-separated list the dialog reads; ChooseFileToOpen fills an OPENFILENAMEW around a large path
 * buffer and cuts the answer at its NUL.
 */
#include "forms/open_file_dialog.h"

#include <commdlg.h>

namespace qinghe::forms {

std::wstring DialogFilter(std::wstring_view filter) {
    std::wstring result(filter);
    for (wchar_t& c : result)
        if (c == L'|') c = L'\0';
    // Two NULs close the list: one ends the last pattern and the other marks the end, so an empty
    // filter yields just the two.
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

std::optional<std::wstring> ChooseFileToOpen(HWND owner, std::wstring_view title,
                                             std::wstring_view filter) {
    std::wstring titleText(title);
    std::wstring filterText = DialogFilter(filter);
    // Room for a path of up to 32767 characters plus its NUL; the dialog writes into it in place,
    // and the result is cut at that NUL afterwards.
    std::wstring path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.empty() ? nullptr : filterText.c_str();
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = titleText.c_str();
    // The program works with files by full path; the dialog must not move its working folder.
    dialog.Flags =
        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    path.resize(wcslen(path.c_str()));
    return path;
}

}  // namespace qinghe::forms
