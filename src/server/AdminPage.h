#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/Storage.h"

namespace cw::server {

// What the operator's page shows.
struct AdminView {
  struct Row {
    std::int64_t position = 0;
    std::string displayName;
    std::int64_t value = 0;
  };
  struct Board {
    std::string name;
    std::vector<Row> rows;  // the top ones
  };
  std::vector<Board> boards;
  std::vector<std::pair<std::string, std::string>> tuning;
  std::vector<Storage::LevelFunnel> funnel;
};

// The page as one HTML document with its style and chart (inline SVG) inside: it loads nothing
// else. Every text from the store is escaped.
std::string AdminPageHtml(const AdminView& view);

}  // namespace cw::server
