// The per-kind control lists of a skinned window's record and the subclassing protocol of its
// controls: each control carries its list index ("Hw_lbID") and its window's index ("Hw_FuID"),
// through which its window procedure finds its record again.
#pragma once

#include <windows.h>

#include <vector>

#include "skin/skin_engine.h"
#include "skin/window_properties.h"
#include "util/win/window_subclass.h"

namespace qinghe::skin {

// Adds an element for `control` at the end of `list` and returns its 1-based index. A list that
// holds exactly one element with no window is treated as empty, and that element is reused.
template <typename Record>
int AppendControl(std::vector<Record>& list, HWND control) {
    if (list.size() == 1 && list.front().Handle == nullptr) {
        list.front() = Record{};
    } else {
        list.emplace_back();
    }
    list.back().Handle = control;
    return static_cast<int>(list.size());
}

// The 1-based index of `control` in `list`, 0 when it is not listed.
template <typename Record>
int FindControl(const std::vector<Record>& list, HWND control) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Handle == control) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Marks the control with its list and window indexes and hooks `procedure` into its messages;
// the procedure passes on what it does not consume with CallNextHook.
template <typename Record>
void SubclassControl(Record& record, int index, int windowIndex, WNDPROC procedure,
                     const wchar_t* indexProperty = kIndexProperty,
                     const wchar_t* ownerProperty = kOwnerIndexProperty) {
    SetIntProperty(record.Handle, indexProperty, index);
    SetIntProperty(record.Handle, ownerProperty, windowIndex);
    AddHook(record.Handle, procedure);
}

// Calls `visit` with each child of `parent` of the window class `className`.
template <typename Visit>
void ForEachChild(HWND parent, const wchar_t* className, Visit visit) {
    for (HWND child = FindWindowExW(parent, nullptr, className, nullptr); child;
         child = FindWindowExW(parent, child, className, nullptr)) {
        visit(child);
    }
}

// Where a subclassed control belongs, read from its properties inside its window procedure.
struct ControlOwner {
    SkinEngine* engine = nullptr;
    SkinWindowRecord* window = nullptr;
    int windowIndex = 0;
    int index = 0;
};
ControlOwner OwnerOf(HWND control, const wchar_t* indexProperty = kIndexProperty,
                     const wchar_t* ownerProperty = kOwnerIndexProperty);

// The record of `control` at its index in one of the owner's lists, or null when the properties
// do not lead back to it.
template <typename Record>
Record* RecordAt(std::vector<Record>& list, int index, HWND control) {
    if (index < 1 || index > static_cast<int>(list.size())) return nullptr;
    Record& record = list[index - 1];
    return record.Handle == control ? &record : nullptr;
}

// The record of `control` in the owner's `list`, found through its properties from inside its
// window procedure (`owner` is filled); null when they do not lead back to it.
template <typename Record>
Record* RecordOf(HWND control, std::vector<Record> SkinWindowRecord::*list, ControlOwner& owner) {
    owner = OwnerOf(control);
    return owner.window ? RecordAt(owner.window->*list, owner.index, control) : nullptr;
}

// The skinned window (or dialog) that owns `window`: the first window of the table going up
// through the parents, `window` itself included. 0 when there is none.
int OwningWindowIndex(SkinEngine& engine, HWND window);

// The nearest window above `window` (not itself) marked as a panel host, or null.
HWND NearestPanelHost(HWND window);

}  // namespace qinghe::skin
