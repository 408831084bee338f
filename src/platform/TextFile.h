#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// Level, input, replay and data files are small; anything larger is not one of them.
inline constexpr std::size_t kMaxTextFileBytes = 64U << 20U;

struct FileText {
  std::optional<std::string> text;
  std::string error;  // when text is empty: reads after the file's name ("is a directory, not a file")
};

// The whole of a regular file or a pipe. Directories, devices and files past
// `maxBytes` are refused: a directory opens as an empty file on Linux and a
// device may never end.
FileText ReadTextFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

// Writes `text` as the whole file, checking every write and the close, so a
// full disk is reported instead of leaving an empty file. A regular file left
// half written is removed. Returns the reason (reading after the file's name),
// empty when done.
std::string WriteTextFile(const std::string& path, std::string_view text);

// The parts of `text` between each `separator` (one part more than there are separators).
std::vector<std::string_view> SplitOn(std::string_view text, char separator);

}  // namespace cw
