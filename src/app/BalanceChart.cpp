/*
 * Builds the SVG as one string, appended in painting order, so later elements cover earlier ones:
 * white ground, headings, mode bands, grid, then curves and legend. Chart turns a level's index
 * and a win rate into page coordinates, and Num, Text and Line turn those into markup. Curves are
 * matched by position: class c of the options is drawn from entry c of each level's stats, so both
 * must keep the same order.
 */
#include "app/BalanceChart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/GameController.h"

namespace cw {

namespace {

constexpr double kWidth = 1200;
constexpr double kHeight = 600;
constexpr double kLeft = 72;
constexpr double kRight = 150;  // the legend stands here
constexpr double kTop = 78;
constexpr double kBottom = 64;
// What the margins leave: 1200 - 72 - 150 = 978 wide and 600 - 78 - 64 = 458 high.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;

// Distinct on white and on the pale bands, one per class in class order.
constexpr std::array<std::string_view, kPlayerClassCount> kClassColours{"#1f77b4", "#9467bd", "#2ca02c",
                                                                        "#d62728", "#ff7f0e", "#17becf"};

struct ModeColours {
  std::string_view band;
  std::string_view label;
};

// The tints of the level cards' difficulty colours (Hard red, Medium yellow, Easy green), by GameMode value.
constexpr std::array<ModeColours, 3> kModeColours{
    {{"#fbe3e3", "#a4161a"}, {"#fbf5d2", "#8a7a00"}, {"#e2f4e2", "#157a18"}}};

// Serves both coordinates and the percentages in tooltips, so a rate of 0.4567 shows as 45.7.
// snprintf cuts at the buffer's end rather than writing past it.
std::string Num(double v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", v);
  return text.data();
}

// With 10 levels a column is 97.8 wide, so X(0) is 120.9 and ColumnLeft(1) is 169.8. An empty list
// counts as one column, which avoids a division by zero.
class Chart {
 public:
  explicit Chart(std::size_t levelCount)
      : column_(kPlotWidth / static_cast<double>(std::max<std::size_t>(1, levelCount))) {}

  // The centre of the level's column; columns run in list order.
  double X(std::size_t index) const { return kLeft + (static_cast<double>(index) + 0.5) * column_; }
  // Also takes the index one past the last level, which gives the plot's right edge (1050); the
  // last band's width depends on that.
  double ColumnLeft(std::size_t index) const { return kLeft + static_cast<double>(index) * column_; }
  // SVG's y grows downwards, so the rate is flipped: 1.0 lands at 78, 0.5 at 307 and 0.0 at 536.
  static double Y(double rate) { return kTop + (1.0 - rate) * kPlotHeight; }

 private:
  double column_;
};

// `extra` follows a closing quote directly, so it must be empty or begin with a space. Nothing is
// escaped here: the body must already be valid SVG text.
std::string Text(double x, double y, std::string_view anchor, std::string_view extra, std::string_view body) {
  return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + std::string(anchor) + "\"" +
         std::string(extra) + ">" + std::string(body) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view style) {
  return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) + "\" " +
         std::string(style) + "/>\n";
}

}  // namespace

std::string BalanceChartSvg(const std::vector<LevelBalance>& levels, const BalanceOptions& options) {
  const Chart chart(levels.size());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
                    "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
                    "\" font-family=\"DejaVu Sans, Noto Sans, Arial, sans-serif\" font-size=\"13\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += Text(kLeft, 26, "start", " font-size=\"18\" font-weight=\"bold\"", "Win rate of the bot per level");
  // The last seed is inclusive: seed 1 with 100 runs reads "seeds 1 to 100".
  svg += Text(kLeft, 46, "start", " fill=\"#555\"",
              std::to_string(options.runs) + " runs per level and class, seeds " + std::to_string(options.seed) +
                  " to " + std::to_string(options.seed + static_cast<std::uint64_t>(options.runs) - 1));

  // The modes as bands behind everything, each run of levels of one mode named at its top.
  for (std::size_t start = 0; start < levels.size();) {
    // `end` is the last level of the run, inclusive. Modes A, A, B give the runs 0-1 and 2-2; a
    // mode that comes back later in the list gets a second band.
    std::size_t end = start;
    while (end + 1 < levels.size() && levels[end + 1].level.gameMode == levels[start].level.gameMode) ++end;
    const GameMode mode = levels[start].level.gameMode;
    // The mode's value is the index, so a new mode needs its own entry in kModeColours.
    const ModeColours& colours = kModeColours[static_cast<std::size_t>(mode)];
    const double left = chart.ColumnLeft(start);
    const double right = chart.ColumnLeft(end + 1);
    svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(kTop) + "\" width=\"" + Num(right - left) + "\" height=\"" +
           Num(kPlotHeight) + "\" fill=\"" + std::string(colours.band) + "\"/>\n";
    svg += Text((left + right) / 2, kTop - 8, "middle",
                " font-weight=\"bold\" fill=\"" + std::string(colours.label) + "\"", GameModeName(mode));
    start = end + 1;
  }

  // Grid: every 10 %, and every level (every fifth on a long list) with its number below.
  for (int percent = 0; percent <= 100; percent += 10) {
    const double y = Chart::Y(percent / 100.0);
    const bool edge = percent == 0 || percent == 100;
    svg += Line(kLeft, y, kLeft + kPlotWidth, y, edge ? R"(stroke="#666")" : R"(stroke="#bbb" stroke-dasharray="3 3")");
    svg += Text(kLeft - 8, y + 4, "end", "", std::to_string(percent) + "%");
  }
  // On a long list the test is on the level's id, not its place: ids 1 to 30 are labelled 1, 5, 10
  // and so on to 30. The first entry is labelled whatever its id.
  const int every = levels.size() <= 20 ? 1 : 5;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int id = levels[i].level.levelID;
    if (i != 0 && id % every != 0) continue;
    const double x = chart.X(i);
    svg += Line(x, kTop, x, kTop + kPlotHeight, R"(stroke="#bbb" stroke-dasharray="3 3")");
    svg += Text(x, kTop + kPlotHeight + 18, "middle", "", std::to_string(id));
  }
  svg += Line(kLeft, kTop, kLeft, kTop + kPlotHeight, R"(stroke="#666")");
  svg += Text(kLeft + kPlotWidth / 2, kHeight - 16, "middle", "", "level");
  // Placed at the origin and moved by the transform, so that the rotation turns the text about its
  // own anchor instead of swinging it around the page's corner.
  svg += Text(0, 0, "middle",
              " transform=\"translate(" + Num(22) + " " + Num(kTop + kPlotHeight / 2) + ") rotate(-90)\"", "win rate");

  // One polyline per class, a dot with a tooltip on each level, and the legend entry.
  for (std::size_t c = 0; c < options.classes.size(); ++c) {
    const PlayerClass hero = options.classes[c];
    const std::string name = GameController::PlayerClassToString(static_cast<int>(hero));
    const std::string colour(kClassColours[static_cast<std::size_t>(hero) % kClassColours.size()]);
    std::string points;
    std::string dots;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      // A level without a figure for this class gets no dot, and the line runs straight between
      // its neighbours.
      if (c >= levels[i].stats.size()) continue;
      const double rate = levels[i].stats[c].winRate;
      const std::string x = Num(chart.X(i));
      const std::string y = Num(Chart::Y(rate));
      points += (points.empty() ? "" : " ") + x + "," + y;
      dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\"><title>" + name + ", level " +
              std::to_string(levels[i].level.levelID) + ": " + Num(rate * 100) + "%</title></circle>\n";
    }
    svg += "<g fill=\"" + colour + "\" stroke=\"" + colour + "\">\n";
    // The polyline needs its own fill="none", or the group's fill would colour the area under the
    // curve. The dots come after it and so lie on top.
    svg += "<polyline fill=\"none\" stroke-width=\"2\" points=\"" + points + "\"><title>" + name +
           "</title></polyline>\n" + dots + "</g>\n";
    const double legendX = kLeft + kPlotWidth + 20;
    // Legend rows are 22 apart: the first class stands at 92, the second at 114.
    const double legendY = kTop + 14 + static_cast<double>(c) * 22;
    svg += Line(legendX, legendY, legendX + 26, legendY, "stroke=\"" + colour + "\" stroke-width=\"2\"");
    svg += "<circle cx=\"" + Num(legendX + 13) + "\" cy=\"" + Num(legendY) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
    svg += Text(legendX + 34, legendY + 4, "start", "", name);
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace cw
