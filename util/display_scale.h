// The scale of the display a window is on. Layouts, fonts and skin metrics are designed in
// 96-DPI pixels ("design units"); a DisplayScale turns them into the pixels of the monitor the
// window is on, rounding as MulDiv does. At 96 DPI every value comes back unchanged.
#pragma once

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
