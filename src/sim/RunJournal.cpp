/*
 * Keeps the run in progress as replay text on disk and reads it back after an interruption. Begin
 * writes the header and marks the profile, Append adds a line per input, and End removes both mark
 * and file. An open file_ means recording is on; without it Append and Sync do nothing.
 * Interrupted looks at the profile's mark before it reads the file.
 */
#include "sim/RunJournal.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/TextFile.h"

namespace cw {

RunJournal::RunJournal(std::string path, Preferences& profile, Log& log)
    : path_(std::move(path)), profile_(profile), log_(log) {}

RunJournal::~RunJournal() { Close(); }

void RunJournal::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void RunJournal::Begin(const ReplayHeader& header) {
  Close();
  file_ = std::fopen(path_.c_str(), "w");
  if (file_ == nullptr) {
    log_.Error("journal: cannot write " + path_ + "; this run cannot be continued if the game is closed");
    return;
  }
  const std::string text = WriteReplay({header, {}});
  std::fputs(text.c_str(), file_);
  Sync();
  profile_.SetString(kKey, std::to_string(header.seed));
}

void RunJournal::Append(const ScriptedInput& input) {
  if (file_ == nullptr) return;
  const std::string line = WriteInput(input);
  if (line.empty()) return;  // camera gestures are not part of a run
  std::fputs((line + "\n").c_str(), file_);
  std::fflush(file_);  // in the system's hands: a killed game loses nothing of it
}

void RunJournal::Sync() {
  if (file_ == nullptr) return;
  // The stdio buffer must be emptied first: fsync covers only what the system already holds.
  std::fflush(file_);
  fsync(fileno(file_));
}

void RunJournal::End() {
  Close();
  profile_.DeleteKey(kKey);
  std::error_code ignored;
  // The error_code overload reports a failed removal through its argument instead of throwing.
  std::filesystem::remove(path_, ignored);
}

void RunJournal::Discard() { End(); }

std::optional<Replay> RunJournal::Interrupted() const {
  if (!profile_.HasKey(kKey)) return std::nullopt;
  FileText file = ReadTextFile(path_);
  if (!file.text) {
    log_.Warning("journal: the interrupted run's file " + path_ + " " + file.error);
    return std::nullopt;
  }
  std::string text = std::move(*file.text);
  // The kill may have cut the last line: only whole lines count.
  if (!text.empty() && text.back() != '\n') text.erase(text.find_last_of('\n') + 1);
  auto replay = ParseReplay(text);
  if (!replay.value) {
    log_.Warning("journal: the interrupted run cannot be read back (" + replay.error + ")");
    return std::nullopt;
  }
  return std::move(replay.value);
}

}  // namespace cw
