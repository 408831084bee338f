#pragma once

#include <functional>
#include <string>

#include "platform/Log.h"
#include "platform/Notifications.h"

namespace cw {

// Local notifications on a Linux desktop: the schedule is kept in a file beside the profile, and
// each notification is shown through the desktop's notification service (freedesktop, over D-Bus)
// when it falls due while the game runs; what fell due while it was closed comes as one message at
// the next start. Without a notification service the game plays on after one log line.
class DesktopNotifications final : public Notifications {
 public:
  DesktopNotifications(std::string path, Log& log, std::function<std::string()> awayTitle);
  ~DesktopNotifications() override;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void RegisterChannel(const NotificationChannel& channel) override { schedule_.RegisterChannel(channel); }
  int Send(const Notification& notification, const std::string& channelId) override;
  bool IsScheduled(int id) const override { return schedule_.IsScheduled(id); }
  void Cancel(int id) override;
  void CancelAll() override;
  void Update(std::chrono::system_clock::time_point deviceNow) override;

 private:
  void Show(const std::string& title, const std::string& text, const std::string& icon);
  void ReportFileError();
  Log& log_;
  ScheduledNotifications schedule_;
  bool initialised_ = false;
  bool reportedShowFailure_ = false;
  std::string reportedFileError_;
};

}  // namespace cw
