/*
 * Turns an AdminView into the operator's HTML page by joining strings: leaderboard tables, the
 * tuning table, then the level funnel as an SVG chart with the same numbers in a table below.
 * Texts from the view go through Escape on their way in, while numbers are written directly. An
 * empty section gets a line of its own saying so instead of a bare heading.
 */
#include "server/AdminPage.h"

#include <algorithm>

namespace cw::server {

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Each input character is looked at once, so the '&' of an entity just written is not escaped
    // again. The quotes matter because a board name also goes inside a double-quoted attribute.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Starts and wins per level as paired bars, scaled to the most started level.
std::string FunnelChart(const std::vector<Storage::LevelFunnel>& funnel) {
  if (funnel.empty()) return "<p id=\"no-funnel\">No level has been started yet.</p>";
  constexpr int kBar = 14;
  constexpr int kGap = 10;
  constexpr int kHeight = 180;
  constexpr int kLabel = 30;
  // Starts at 1, not 0, because bar heights are divided by it and all counts may be zero. Wins are
  // included so that no bar can rise above the chart.
  std::int64_t most = 1;
  for (const auto& f : funnel) most = std::max({most, f.starts, f.wins});
  // Each level takes two bars and a gap, 38 units, plus one gap at the left edge: three levels
  // give 3 * 38 + 10 = 124.
  const int width = static_cast<int>(funnel.size()) * (2 * kBar + kGap) + kGap;
  std::string svg = "<svg id=\"funnel\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(kHeight + kLabel) + "\" role=\"img\" aria-label=\"Level funnel\">";
  int x = kGap;
  for (const auto& f : funnel) {
    const auto bar = [&](std::int64_t count, const char* kind, int at) {
      // Multiplied before dividing, as whole-number division would otherwise give 0 for nearly all
      // counts. With `most` at 200, a count of 50 is 50 * 180 / 200 = 45 high. SVG's y grows
      // downwards, so that bar starts at 180 - 45 = 135.
      const int h = static_cast<int>(count * kHeight / most);
      svg += "<rect class=\"" + std::string(kind) + "\" data-level=\"" + std::to_string(f.level) + "\" data-count=\"" +
             std::to_string(count) + "\" x=\"" + std::to_string(at) + "\" y=\"" + std::to_string(kHeight - h) +
             "\" width=\"" + std::to_string(kBar) + "\" height=\"" + std::to_string(h) + "\"><title>level " +
             std::to_string(f.level) + ": " + std::to_string(count) + " " + kind + "</title></rect>";
    };
    bar(f.starts, "starts", x);
    bar(f.wins, "wins", x + kBar);
    // The label is centred on the line where the two bars meet, inside the 30 units kept free
    // below them.
    svg += "<text x=\"" + std::to_string(x + kBar) + "\" y=\"" + std::to_string(kHeight + 18) +
           "\" text-anchor=\"middle\">" + std::to_string(f.level) + "</text>";
    x += 2 * kBar + kGap;
  }
  svg += "</svg>";
  std::string table = "<table id=\"funnel-table\"><tr><th>Level</th><th>Starts</th><th>Wins</th></tr>";
  for (const auto& f : funnel) {
    table += "<tr><td>" + std::to_string(f.level) + "</td><td>" + std::to_string(f.starts) + "</td><td>" +
             std::to_string(f.wins) + "</td></tr>";
  }
  return svg + table + "</table>";
}

}  // namespace

std::string AdminPageHtml(const AdminView& view) {
  std::string html =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Cryptwake operator</title><style>"
      "body{font-family:sans-serif;margin:2em;color:#222}table{border-collapse:collapse;margin-bottom:1.5em}"
      "td,th{border:1px solid #bbb;padding:2px 8px;text-align:left}rect.starts{fill:#6a8caf}"
      "rect.wins{fill:#e0a040}text{font-size:11px}</style></head><body><h1>Cryptwake operator</h1>";
  html += "<h2>Leaderboards</h2>";
  for (const auto& board : view.boards) {
    html += "<h3>" + Escape(board.name) + "</h3><table class=\"board\" data-board=\"" + Escape(board.name) +
            "\"><tr><th>#</th><th>Player</th><th>Score</th></tr>";
    for (const auto& row : board.rows) {
      html += "<tr><td>" + std::to_string(row.position) + "</td><td>" + Escape(row.displayName) + "</td><td>" +
              std::to_string(row.value) + "</td></tr>";
    }
    if (board.rows.empty()) html += "<tr><td colspan=\"3\">no scores yet</td></tr>";
    html += "</table>";
  }
  html += "<h2>Tuning values</h2><table id=\"tuning\"><tr><th>Key</th><th>Value</th></tr>";
  for (const auto& [key, value] : view.tuning) {
    html += "<tr><td>" + Escape(key) + "</td><td>" + Escape(value) + "</td></tr>";
  }
  if (view.tuning.empty()) html += "<tr><td colspan=\"2\">none set: the game's defaults hold</td></tr>";
  html += "</table><h2>Level funnel: starts and wins</h2>" + FunnelChart(view.funnel) + "</body></html>";
  return html;
}

}  // namespace cw::server
