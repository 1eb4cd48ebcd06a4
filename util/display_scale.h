// The scale of the display a window is on. Layouts, fonts and skin metrics are designed in
// 96-DPI pixels ("design units"); a DisplayScale turns them into the pixels of the monitor the
// window is on, rounding as MulDiv does. At 96 DPI every value comes back unchanged.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace qinghe {

class DisplayScale {
  public:
    static constexpr int kDesignDpi = 96;

    constexpr DisplayScale() = default;
    constexpr explicit DisplayScale(int dpi) : dpi_(dpi > 0 ? dpi : kDesignDpi) {}

    constexpr int Dpi() const { return dpi_; }
    constexpr bool IsDesignScale() const { return dpi_ == kDesignDpi; }
    constexpr int Scale(int designUnits) const { return Rounded(designUnits, dpi_, kDesignDpi); }
    constexpr float Scale(float designUnits) const {
        return designUnits * static_cast<float>(dpi_) / kDesignDpi;
    }
    // The other way: pixels of this display back to design units (saved sizes stay in these).
    constexpr int Unscale(int pixels) const { return Rounded(pixels, kDesignDpi, dpi_); }
    // Pixels at this scale to pixels at `other`, as when a window moves between monitors.
    constexpr int Rescale(int pixels, const DisplayScale& other) const {
        return Rounded(pixels, other.dpi_, dpi_);
    }

    constexpr bool operator==(const DisplayScale&) const = default;

#ifdef _WIN32
    // WM_DPICHANGED_AFTERPARENT: sent to child windows (Windows 10 1607 and later) once their
    // top-level window has taken its new scale; the headers of the Windows 7 target lack it.
    static constexpr UINT kChangedAfterParent = 0x02E3;

    // The scale of the monitor `window` is on: GetDpiForWindow where the system has it (looked
    // up at run time, so the program still starts on systems before it), else the screen's.
    static DisplayScale Of(HWND window);
    // The scale of the screen, for what is sized before its window exists.
    static DisplayScale OfScreen();
#endif

  private:
    // value × numerator / denominator, halves rounded away from zero (MulDiv's rounding).
    static constexpr int Rounded(int value, int numerator, int denominator) {
        const long long product = static_cast<long long>(value) * numerator;
        const long long half = denominator / 2;
        return static_cast<int>(product >= 0 ? (product + half) / denominator
                                             : -((-product + half) / denominator));
    }

    int dpi_ = kDesignDpi;
};

}  // namespace qinghe
