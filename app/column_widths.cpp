#include "app/column_widths.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace qinghe {

namespace {
constexpr std::string_view kSeparator = "|||";
}

std::vector<std::string> SaveColumnWidths(std::span<const int> widths) {
    std::string joined;
    for (int width : widths) {
        joined += kSeparator;
        joined += std::to_string(width);
    }
    std::vector<std::string> saved;
    size_t start = 0;
    while (true) {
        size_t next = joined.find(kSeparator, start);
        saved.push_back(joined.substr(start, next - start));
        if (next == std::string::npos) break;
        start = next + kSeparator.size();
    }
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
