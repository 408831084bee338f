#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cw {

// The analytics service: predefined and custom events with text, integer or
// floating-point parameters.
struct AnalyticsParam {
  std::string name;
  std::variant<std::string, long long, double> value;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParam> params;
};

// Names the service gives its predefined events and parameters.
namespace analytics {
inline constexpr std::string_view kLevelStart = "level_start";
inline constexpr std::string_view kLevelEnd = "level_end";
inline constexpr std::string_view kLevelUp = "level_up";
inline constexpr std::string_view kParamLevel = "level";
inline constexpr std::string_view kParamCharacter = "character";
inline constexpr std::string_view kParamSuccess = "success";
inline constexpr std::string_view kParamScore = "score";
}  // namespace analytics

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void LogEvent(std::string_view name, std::vector<AnalyticsParam> params = {}) = 0;
};

// Keeps every event in memory: for tests, and until events are sent anywhere.
class RecordingAnalytics final : public Analytics {
 public:
  void LogEvent(std::string_view name, std::vector<AnalyticsParam> params = {}) override {
    events_.push_back({std::string(name), std::move(params)});
  }
  const std::vector<AnalyticsEvent>& Events() const { return events_; }
  std::size_t Count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& e : events_) n += e.name == name ? 1 : 0;
    return n;
  }
  void Clear() { events_.clear(); }

 private:
  std::vector<AnalyticsEvent> events_;
};

}  // namespace cw
