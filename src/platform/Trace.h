#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cw {

// A board cell named by its row and column.
struct TraceCell {
  int z = 0;
  int x = 0;
  friend bool operator==(const TraceCell&, const TraceCell&) = default;
};

// Text values are names the rules spell out (kinds, causes, items): views of literals.
using TraceValue = std::variant<long long, bool, std::string_view, TraceCell>;
using TraceField = std::pair<const char*, TraceValue>;

struct TraceRecord {
  std::string name;
  std::vector<std::pair<std::string, std::variant<long long, bool, std::string, TraceCell>>> fields;
};

// What happened in a run, event by event, for designers and testers who want
// to see why a run went as it did. The engine holds none unless a tool sets
// one, so the rules pay a null test for it and nothing more.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Record(TraceRecord record) = 0;
};

// Keeps every record in memory.
class RecordingTrace final : public TraceSink {
 public:
  void Record(TraceRecord record) override { records_.push_back(std::move(record)); }
  const std::vector<TraceRecord>& Records() const { return records_; }

 private:
  std::vector<TraceRecord> records_;
};

}  // namespace cw
