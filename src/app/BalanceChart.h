#pragma once

#include <string>
#include <vector>

#include "sim/Balance.h"

namespace cw {

// The difficulty curve of a balance sweep as an SVG a browser shows: the win rate (0-100 %) per
// level, one polyline per class with a legend, grid lines, and each level's mode as a band behind.
std::string BalanceChartSvg(const std::vector<LevelBalance>& levels, const BalanceOptions& options);

}  // namespace cw
