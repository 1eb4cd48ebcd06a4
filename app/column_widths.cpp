#include "app/column_widths.h"

#include <charconv>
#include <cmath>

namespace qinghe {

std::vector<std::string> SaveColumnWidths(std::span<const int> widths) {
    // A decimal width never holds the separator, so the split gives back each width's text
    // after the empty piece in front of the first separator.
    std::vector<std::string> saved{std::string()};
    for (int width : widths)
        saved.push_back(std::to_string(width));
    return saved;
}

std::optional<int> SavedWidth(const std::vector<std::string>& saved, size_t k) {
    if (k >= saved.size()) return std::nullopt;
    const std::string& text = saved[k];
    int width = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return width;
}

bool IsNormalWidth(int windowWidth) {
    return windowWidth <= kNormalWindowWidth;
}

int ScaledColumnWidth(int windowWidth, int currentWidth) {
    return static_cast<int>(
        std::trunc((static_cast<double>(windowWidth) * currentWidth - 0.2) / kDesignListWidth));
}

}  // namespace qinghe
