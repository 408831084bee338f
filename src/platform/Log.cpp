/*
 * Writes each message to up to three independent places: only stderr is filtered by level, while
 * an open file and the captured lines take every level.
 */
#include "platform/Log.h"

namespace cw {

namespace {
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

Log::Log() = default;

Log::~Log() {
  if (file_ != nullptr) std::fclose(file_);
}

void Log::Write(LogLevel level, std::string_view text) {
  if (static_cast<int>(level) >= stderrLevel_) {
    // The view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
  if (file_ != nullptr) {
    std::fprintf(file_, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    // Without this, lines still in the stdio buffer would be lost in a crash.
    std::fflush(file_);
  }
  if (capture_) lines_.push_back({level, std::string(text)});
}

bool Log::OpenFile(const std::string& path) {
  if (file_ != nullptr) std::fclose(file_);
  // On failure file_ is null, so Write skips the file; the earlier one is already closed.
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

bool Log::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

std::size_t Log::Count(std::string_view fragment) const {
  std::size_t n = 0;
  for (const auto& line : lines_) {
    // Counts a line once however often it holds the fragment; an empty fragment matches every
    // line.
    if (line.text.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace cw
