/*
 * Schedules local notifications, with one implementation that records them for inspection and one
 * that keeps them in a text file between runs. Both number entries from a growing counter and use
 * TakeDue to move out what has reached its time. The file-backed one loads in its constructor and
 * rewrites the file whenever its entries change. Its first Update treats due entries as missed and
 * merges them into one message; later ones show each separately.
 */
#include "platform/Notifications.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/TextFile.h"

namespace cw {

namespace {

using Clock = std::chrono::system_clock;

// One notification a line, its fields split by tabs; tabs, line ends and backslashes escaped.
std::string Escape(const std::string& text) {
  // Doubling the backslash keeps a literal backslash followed by t distinct from an escaped tab
  // when Unescape reads it back.
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return out;
}

// Removes from a schedule what is due by `now` and hands it out in the schedule's order.
template <class Schedule>
std::vector<Notification> TakeDue(Schedule& schedule, Clock::time_point now) {
  std::vector<Notification> due;
  for (auto it = schedule.begin(); it != schedule.end();) {
    // A fire time equal to now counts as due. The order handed out is that of the identifiers, not
    // of the times.
    if (it->second.notification.fireTime <= now) {
      due.push_back(it->second.notification);
      it = schedule.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

}  // namespace

void RecordingNotifications::RegisterChannel(const NotificationChannel& channel) {
  ++registrations;
  // The first registration of an identifier wins; repeats only raise the counter.
  const bool known =
      std::any_of(channels.begin(), channels.end(), [&](const NotificationChannel& c) { return c.id == channel.id; });
  if (!known) channels.push_back(channel);
}

int RecordingNotifications::Send(const Notification& notification, const std::string& channelId) {
  const int id = nextId_++;
  scheduled[id] = {notification, channelId};
  return id;
}

void RecordingNotifications::Update(Clock::time_point deviceNow) {
  for (Notification& n : TakeDue(scheduled, deviceNow)) shown.push_back(std::move(n));
}

const RecordingNotifications::Scheduled* RecordingNotifications::On(const std::string& channelId) const {
  for (const auto& [id, entry] : scheduled) {
    // With several on one channel, the lowest identifier is returned. The pointer holds only until
    // that entry is removed.
    if (entry.channelId == channelId) return &entry;
  }
  return nullptr;
}

ScheduledNotifications::ScheduledNotifications(std::string path, Show show, std::function<std::string()> awayTitle)
    : path_(std::move(path)), show_(std::move(show)), awayTitle_(std::move(awayTitle)) {
  Load();
}

void ScheduledNotifications::RegisterChannel(const NotificationChannel& channel) { channels_[channel.id] = channel; }

int ScheduledNotifications::Send(const Notification& notification, const std::string& channelId) {
  const int id = nextId_++;
  entries_[id] = {notification, channelId};
  // Saved at once, so both the entry and the raised counter outlast a sudden end of the game.
  Save();
  return id;
}

void ScheduledNotifications::Cancel(int id) {
  if (entries_.erase(id) > 0) Save();
}

void ScheduledNotifications::CancelAll() {
  if (entries_.empty()) return;
  entries_.clear();
  Save();
}

void ScheduledNotifications::Update(Clock::time_point deviceNow) {
  std::vector<Notification> due = TakeDue(entries_, deviceNow);
  // Set on the first call even if nothing is due, so anything falling due later is shown on its
  // own.
  const bool missed = !started_;
  started_ = true;
  if (due.empty()) return;
  // Saved before showing, so a notification already taken out is not shown again at the next start
  // if the game ends here.
  Save();
  if (!show_) return;
  if (!missed) {
    for (const Notification& n : due) show_(n.title, n.text, n.smallIcon);
    return;
  }
  // What fell due while the game was closed comes as one message, oldest first.
  std::sort(due.begin(), due.end(),
            [](const Notification& a, const Notification& b) { return a.fireTime < b.fireTime; });
  std::string text;
  for (const Notification& n : due) text += (text.empty() ? "" : "\n") + n.title + ": " + n.text;
  show_(awayTitle_ ? awayTitle_() : "While you were away", text, due.front().smallIcon);
}

void ScheduledNotifications::Load() {
  if (path_.empty()) return;
  std::ifstream in(path_);
  if (!in) return;  // nothing scheduled yet
  int bad = 0;
  for (std::string line; std::getline(in, line);) {
    // Identifiers are never handed out twice, even across runs: the profile keeps old ones.
    if (line.starts_with("next\t")) {
      nextId_ = std::max(nextId_, std::atoi(line.c_str() + 5));
      continue;
    }
    std::vector<std::string> f;
    // Copied into strings because the number parsing below needs terminated text.
    for (std::string_view part : SplitOn(line, '\t')) f.emplace_back(part);
    char* end = nullptr;
    const long long ms = f.size() == 6 ? std::strtoll(f[1].c_str(), &end, 10) : 0;
    const int id = f.size() == 6 ? std::atoi(f[0].c_str()) : 0;
    // The field count is tested first, as f[1] may not exist otherwise. The time must be a number
    // to its last character: "12x" stops at x and the line is counted as bad.
    if (f.size() != 6 || id <= 0 || end == f[1].c_str() || *end != '\0') {
      ++bad;
      continue;
    }
    Notification n{Unescape(f[3]), Unescape(f[4]), Clock::time_point(std::chrono::milliseconds(ms)), Unescape(f[5])};
    entries_[id] = {std::move(n), Unescape(f[2])};
    // Also covers a file whose counter lags behind: next 4 with an entry 7 gives 8.
    nextId_ = std::max(nextId_, id + 1);
  }
  if (bad > 0) error_ = path_ + ": " + std::to_string(bad) + " unreadable lines left out";
}

void ScheduledNotifications::Save() {
  if (path_.empty()) return;
  // Written whole beside the old file and moved over it: a kill leaves one or the other.
  const std::string temp = path_ + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    // Written even with no entries left: after 1 to 3 are cancelled, the file still says next 4.
    out << "next\t" << nextId_ << '\n';
    for (const auto& [id, e] : entries_) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.notification.fireTime.time_since_epoch());
      out << id << '\t' << ms.count() << '\t' << Escape(e.channelId) << '\t' << Escape(e.notification.title) << '\t'
          << Escape(e.notification.text) << '\t' << Escape(e.notification.smallIcon) << '\n';
    }
    // Pushes buffered text out so that a failed write shows in the stream's state before the old
    // file is replaced. The enclosing block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      error_ = path_ + ": the notifications could not be written";
      std::remove(temp.c_str());
      return;
    }
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) error_ = path_ + ": the notifications could not be written";
}

}  // namespace cw
