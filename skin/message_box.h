// The skinned message box: every message the client shows goes through SkinnedMessageBox. It shows
// the system's message box and, through a thread hook, catches the box's dialog window when it is
// activated and skins it — rounded shape, the engine-wide picture under a white veil, a caption
// band with icon and title, one drawn close button, skinned buttons and texts, and a fade-in.
//
// The dialog keeps the system's non-client area, so it is skinned over its whole window: it gets a
// record in the engine's window table (with a back buffer the size of the window) but its own
// window procedure, HandleDialogMessage, which answers the non-client messages itself.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "imaging/gdiplus.h"

namespace qinghe::skin {

// Shows `text` in the system's message box of `type` (MB_OK 0, MB_OKCANCEL 1, MB_ICONINFORMATION
// 64 …) owned by `owner`, with `caption` or, when none is given, the system's default title.
// Returns the system's answer minus 1 — 0 OK, 1 Cancel, 2 Abort, 3 Retry, 4 Ignore, 5 Yes, 6 No —
// or -1 when no box could be shown.
int SkinnedMessageBox(HWND owner, std::wstring_view text, UINT type,
                      std::optional<std::wstring_view> caption = std::nullopt);

// The opacity a skinned box fades in to.
inline constexpr BYTE kMessageBoxOpacity = 250;

// The CBT hook of SkinnedMessageBox: skins a "#32770" dialog that is being activated and is not
// subclassed yet.
LRESULT CALLBACK DialogHookProc(int code, WPARAM wParam, LPARAM lParam);

// Installs a dialog: its record with the dialog defaults, layered and fully transparent until it
// fades in, its controls skinned, its procedure replaced. False when there is no engine or the
// dialog is already installed.
bool SkinDialog(HWND dialog);

// The window procedure of skinned dialogs.
LRESULT CALLBACK HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Renders the whole dialog into its back buffer and copies it to the window, children left out.
void PaintDialog(HWND dialog);

// Draws a dialog's close button. Given a graphics on the back buffer (a full paint), only its
// picture is drawn; otherwise the button is redrawn lit or plain and copied to the window.
void PaintDialogCloseButton(int windowIndex, int buttonIndex, Gdiplus::Graphics* graphics,
                            bool lit);

// Whether the fade-in of a skinned dialog has been started and the dialog is still there.
bool DialogFadeStarted();

}  // namespace qinghe::skin
