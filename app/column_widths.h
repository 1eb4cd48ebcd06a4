// The main window's list columns across size changes: the design widths are saved once as texts,
// a window of normal width (785 pixels or less) gets them back, a wider one scales the columns it
// finds. Scaling starts from the current widths, so two wide sizes in a row scale twice; only a
// return to normal width restores the design.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qinghe {

inline constexpr int kNormalWindowWidth = 785;
inline constexpr int kDesignListWidth = 768;

// The saved widths: the decimal widths joined with the separator "|||" in front of each, then
// split at it again, so element 0 is empty and element k holds the k-th saved column's width.
std::vector<std::string> SaveColumnWidths(std::span<const int> widths);

// The width saved for the k-th saved column (k from 1); nothing when there is none.
std::optional<int> SavedWidth(const std::vector<std::string>& saved, size_t k);

bool IsNormalWidth(int windowWidth);

// trunc((W × w − 0.2) / 768): a column of width w in a window W pixels wide.
int ScaledColumnWidth(int windowWidth, int currentWidth);

}  // namespace qinghe
