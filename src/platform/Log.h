#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Plain diagnostic lines: to stderr (from a minimum level), to an optional
// log file, and to an in-memory list that tests read.
class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Write(LogLevel level, std::string_view text);
  void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }

  // Lines at or above `level` go to stderr; LogLevel::Error + 1 silences it.
  void SetStderrLevel(int level) { stderrLevel_ = level; }
  void SetStderrLevel(LogLevel level) { stderrLevel_ = static_cast<int>(level); }
  // Appends to the file; returns false (and keeps going without it) when it cannot be opened.
  bool OpenFile(const std::string& path);
  void SetCapture(bool on) { capture_ = on; }

  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  std::size_t Count(std::string_view fragment) const;
  void ClearLines() { lines_.clear(); }

 private:
  int stderrLevel_ = static_cast<int>(LogLevel::Info);
  bool capture_ = true;
  std::FILE* file_ = nullptr;
  std::vector<LogLine> lines_;
};

}  // namespace cw
