#include "platform/Asset.h"

#include <deque>
#include <functional>
#include <unordered_map>

namespace cw {

namespace {
struct NameTable {
  std::deque<std::string> names{std::string()};
  std::unordered_map<std::string_view, std::uint32_t> ids;
};

NameTable& Table() {
  static NameTable table;
  return table;
}
}  // namespace

Asset::Asset(std::string_view name) {
  if (name.empty()) return;
  NameTable& table = Table();
  auto it = table.ids.find(name);
  if (it != table.ids.end()) {
    id_ = it->second;
    return;
  }
  id_ = static_cast<std::uint32_t>(table.names.size());
  table.names.emplace_back(name);
  table.ids.emplace(table.names.back(), id_);
}

const std::string& Asset::Name() const { return Table().names[id_]; }

}  // namespace cw
