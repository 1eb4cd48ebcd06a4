// What the gallery's windows share: their window class, pictures painted with GDI+ or carried in
// the gallery, a Chinese-capable font for the controls, and saving what is on screen.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "skin/skin_engine.h"
#include "util/display_scale.h"

namespace gallery {

using qinghe::skin::Bytes;

// A top-level pop-up of the gallery's class; the gallery ends when the last one is closed.
HWND CreateGalleryWindow(const wchar_t* title, DWORD boxes, int x, int y, int width, int height);
void RegisterGalleryClass(HINSTANCE instance);
// Whether closing the last gallery window ends the program (it does unless told otherwise).
void QuitWithLastWindow(bool quit);

// A landscape: sky gradient, sun, two rows of hills.
Bytes PaintLandscape(int width, int height, COLORREF skyTop, COLORREF skyBottom, COLORREF hills,
                     const wchar_t* format);
// A gold coin (status items) or a white star (caption button, icon buttons).
Bytes PaintSymbol(int width, int height, bool star);
// A round badge in `colour` with a white ring, for four-state buttons and pictures.
Bytes PaintBadge(int size, COLORREF colour);
// An RCDATA picture the gallery carries (the client's own artwork), as bytes.
Bytes ResourcePicture(int id);

// 12-pixel 宋体 for the controls, made once and kept for the program's life.
HFONT ControlFont();
// The screen's scale: the gallery is laid out in 96-DPI design units, like the client's forms.
const qinghe::DisplayScale& Scale();
// Creates a child control with the gallery's font.
HWND AddControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                int y, int width, int height, DWORD extendedStyle = 0);

// Runs the window messages that are waiting, then `milliseconds` more of them.
void Pump(DWORD milliseconds = 0);
// Saves the screen inside `window`'s rectangle as PNG (what a user sees, children included).
void SaveScreen(HWND window, const std::filesystem::path& file);

}  // namespace gallery
