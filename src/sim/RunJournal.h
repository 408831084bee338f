#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "core/GameController.h"
#include "core/RunRecord.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace cw {

// The run in progress, kept beside the profile so that it survives the game
// being killed at any moment: a replay file (its header, then every input as
// it is applied), flushed per input and synced to the disk at each turn end.
// The profile's "runInProgress" key says the file belongs to a run not yet
// ended; the run's end deletes the key in the same batch of writes that stores
// its rewards, so a journal is never played again for a reward already given.
// Where the journal of the profile at `profilePath` lives: beside it.
inline std::string RunJournalPath(const std::string& profilePath) { return profilePath + ".run.jsonl"; }

class RunJournal {
 public:
  static constexpr const char* kKey = keys::kRunInProgress;

  RunJournal(std::string path, Preferences& profile, Log& log);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // A new run: the file starts over with its header and the profile marks it.
  void Begin(const ReplayHeader& header);
  void Append(const ScriptedInput& input);
  // The end of a turn: what was written reaches the disk.
  void Sync();
  // The run ended (or was left): the mark goes. Call inside the batch that stores what the run earned.
  void End();
  bool Recording() const { return file_ != nullptr; }

  // The interrupted run, if the profile marks one and its file reads back whole
  // (a last line cut short by the kill is dropped).
  std::optional<Replay> Interrupted() const;
  // Forgets an interrupted run.
  void Discard();

  const std::string& Path() const { return path_; }

 private:
  void Close();
  std::string path_;
  Preferences& profile_;
  Log& log_;
  std::FILE* file_ = nullptr;
};

}  // namespace cw
