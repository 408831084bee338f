#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cw {

enum class NotificationImportance { low, normal, high };  // NOLINT: the service's own names

struct NotificationChannel {
  std::string id;
  std::string name;
  NotificationImportance importance = NotificationImportance::normal;
  std::string description;
};

struct Notification {
  std::string title;
  std::string text;
  std::chrono::system_clock::time_point fireTime;  // on the device's clock
  std::string smallIcon;
};

// Local notifications: shown by the system at their time, whether the game runs or not.
class Notifications {
 public:
  virtual ~Notifications() = default;
  // Registering a channel again changes nothing.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // Schedules on a registered channel; the identifier names it to IsScheduled and Cancel.
  virtual int Send(const Notification& notification, const std::string& channelId) = 0;
  virtual bool IsScheduled(int id) const = 0;
  virtual void Cancel(int id) = 0;
  virtual void CancelAll() = 0;
  // Called every frame while the game runs: shows what fell due.
  virtual void Update(std::chrono::system_clock::time_point /*deviceNow*/) {}
};

// Keeps what tests look at: channels, what is scheduled, and what was shown at its time.
class RecordingNotifications final : public Notifications {
 public:
  struct Scheduled {
    Notification notification;
    std::string channelId;
  };
  void RegisterChannel(const NotificationChannel& channel) override;
  int Send(const Notification& notification, const std::string& channelId) override;
  bool IsScheduled(int id) const override { return scheduled.contains(id); }
  void Cancel(int id) override { scheduled.erase(id); }
  void CancelAll() override { scheduled.clear(); }
  void Update(std::chrono::system_clock::time_point deviceNow) override;

  std::vector<NotificationChannel> channels;  // in registration order, each once
  int registrations = 0;                      // every call, repeats included
  std::map<int, Scheduled> scheduled;
  std::vector<Notification> shown;
  // The scheduled notification on a channel, or null.
  const Scheduled* On(const std::string& channelId) const;

 private:
  int nextId_ = 1;
};

// The schedule of a desktop without a notification service of its own: kept in a file beside the
// profile so that what falls due while the game is closed is not lost. While the game runs each
// notification is shown at its time; what fell due while it was closed is shown at the next start
// as one message.
class ScheduledNotifications final : public Notifications {
 public:
  using Show = std::function<void(const std::string& title, const std::string& text, const std::string& icon)>;
  // `path` empty: nothing is kept between runs. `awayTitle` names the one message of what was missed.
  ScheduledNotifications(std::string path, Show show, std::function<std::string()> awayTitle);

  void RegisterChannel(const NotificationChannel& channel) override;
  int Send(const Notification& notification, const std::string& channelId) override;
  bool IsScheduled(int id) const override { return entries_.contains(id); }
  void Cancel(int id) override;
  void CancelAll() override;
  void Update(std::chrono::system_clock::time_point deviceNow) override;
  // A line about a file that could not be read or written; empty when all went well.
  const std::string& LastError() const { return error_; }

 private:
  struct Entry {
    Notification notification;
    std::string channelId;
  };
  void Load();
  void Save();
  std::string path_;
  Show show_;
  std::function<std::string()> awayTitle_;
  std::map<std::string, NotificationChannel> channels_;
  std::map<int, Entry> entries_;
  int nextId_ = 1;
  bool started_ = false;  // the first Update gathers what was missed
  std::string error_;
};

}  // namespace cw
