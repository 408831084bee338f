/*
 * Hands notifications to a schedule that gets Show as its callback, and Show passes them on to
 * libnotify. If libnotify did not start, scheduling still works and Show does nothing. Repeated
 * trouble is kept out of the log by remembering what was already reported.
 */
#include "platform/notify/DesktopNotifications.h"

#include <libnotify/notify.h>

namespace cw {

namespace {

// The game's names for its two icons, in the desktop's icon theme.
const char* ThemeIcon(const std::string& icon) {
  if (icon == "energy_icon") return "battery-full";
  if (icon == "gift_icon") return "emblem-favorite";
  // Other names pass through unchanged. The pointer then belongs to `icon` and lasts only as long
  // as that string.
  return icon.c_str();
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::string path, Log& log, std::function<std::string()> awayTitle)
    : log_(log),
      schedule_(
          std::move(path),
          [this](const std::string& title, const std::string& text, const std::string& icon) {
            Show(title, text, icon);
          },
          std::move(awayTitle)) {
  initialised_ = notify_init("Cryptwake") != 0;
  if (!initialised_) log_.Warning("notifications: the desktop's notification service cannot be reached");
  ReportFileError();
}

DesktopNotifications::~DesktopNotifications() {
  if (initialised_) notify_uninit();
}

int DesktopNotifications::Send(const Notification& notification, const std::string& channelId) {
  const int id = schedule_.Send(notification, channelId);
  ReportFileError();
  return id;
}

void DesktopNotifications::Cancel(int id) {
  schedule_.Cancel(id);
  ReportFileError();
}

void DesktopNotifications::CancelAll() {
  schedule_.CancelAll();
  ReportFileError();
}

void DesktopNotifications::Update(std::chrono::system_clock::time_point deviceNow) { schedule_.Update(deviceNow); }

void DesktopNotifications::ReportFileError() {
  // The last logged error is not forgotten when the schedule's error clears, so the same text
  // coming back is not logged again; a different one is.
  if (schedule_.LastError().empty() || schedule_.LastError() == reportedFileError_) return;
  reportedFileError_ = schedule_.LastError();
  log_.Warning("notifications: " + reportedFileError_);
}

void DesktopNotifications::Show(const std::string& title, const std::string& text, const std::string& icon) {
  if (!initialised_) return;
  NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), ThemeIcon(icon));
  // Must start as null, since GLib fills it only on failure.
  GError* error = nullptr;
  if (notify_notification_show(n, &error) == 0 && !reportedShowFailure_) {
    reportedShowFailure_ = true;
    log_.Warning(std::string("notifications: not shown (") + (error != nullptr ? error->message : "no reason given") +
                 "); later ones are tried quietly");
  }
  // Freed outside the branch above, because later failures set it too although they are not
  // logged.
  if (error != nullptr) g_error_free(error);
  g_object_unref(G_OBJECT(n));
}

}  // namespace cw
