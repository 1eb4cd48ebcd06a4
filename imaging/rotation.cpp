/*
 * Measures the box a turned bitmap needs and draws the source into a new bitmap through a
 * rotate-about-centre transform. Rotate takes RotatedBounds unless a size is given and copies the
 * source's resolution. It then optionally clears and sets interpolation, and draws the source
 * centred in the new bitmap.
 */
#include "imaging/rotation.h"

#include <algorithm>
#include <cmath>

#include "imaging/status.h"

namespace qinghe::imaging {

PixelSize RotatedBounds(int width, int height, float angleDegrees) {
    const float radians = angleDegrees * 3.1415926535f / 180.0f;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    // Half the distance between the outermost pixel centres, hence width - 1.
    const double halfWidth = (width - 1) / 2.0;
    const double halfHeight = (height - 1) / 2.0;
    auto turn = [&](double x, double y) {
        return std::pair{x * cosine + y * sine, -x * sine + y * cosine};
    };
    // Each diagonal joins a corner with its opposite one.
    const auto [ax, ay] = turn(-halfWidth, -halfHeight);
    const auto [bx, by] = turn(halfWidth, halfHeight);
    const auto [cx, cy] = turn(-halfWidth, halfHeight);
    const auto [dx, dy] = turn(halfWidth, -halfHeight);
    // Example: 10 × 10 at 45° has half sides of 4.5. One diagonal turns to run from x -6.36 to
    // 6.36, the other from y -6.36 to 6.36, giving 13 × 13.
    const double extentX = std::max(std::abs(bx - ax), std::abs(dx - cx));
    const double extentY = std::max(std::abs(by - ay), std::abs(dy - cy));
    return {static_cast<int>(std::lround(extentX)), static_cast<int>(std::lround(extentY))};
}

std::unique_ptr<Gdiplus::Bitmap> Rotate(Gdiplus::Bitmap& source, float angleDegrees,
                                        std::optional<Gdiplus::ARGB> fill,
                                        std::optional<Gdiplus::InterpolationMode> interpolation,
                                        std::optional<PixelSize> size) {
    const int width = static_cast<int>(source.GetWidth());
    const int height = static_cast<int>(source.GetHeight());
    const PixelSize target = size.value_or(RotatedBounds(width, height, angleDegrees));
    auto rotated =
        std::make_unique<Gdiplus::Bitmap>(target.width, target.height, PixelFormat32bppARGB);
    if (!Track(rotated->GetLastStatus())) return nullptr;
    rotated->SetResolution(source.GetHorizontalResolution(), source.GetVerticalResolution());
    {
        Gdiplus::Graphics graphics(rotated.get());
        if (fill) graphics.Clear(Gdiplus::Color(*fill));
        if (interpolation) graphics.SetInterpolationMode(*interpolation);
        const float centreX = static_cast<float>(target.width) / 2.0f;
        const float centreY = static_cast<float>(target.height) / 2.0f;
        // Applied to the source in reverse order: centre it, move the centre to the origin,
        // turn, move back.
        graphics.TranslateTransform(centreX, centreY);
        graphics.RotateTransform(angleDegrees);
        graphics.TranslateTransform(-centreX, -centreY);
        // Centres the source in the target: for 100 × 50 drawn into 49 × 99, the source is moved
        // by -25.5, 24.5 before the turn.
        graphics.TranslateTransform(static_cast<float>(target.width - width) / 2.0f,
                                    static_cast<float>(target.height - height) / 2.0f);
        if (!Track(graphics.DrawImage(&source, 0, 0, width, height))) return nullptr;
    }
    return rotated;
}

}  // namespace qinghe::imaging
