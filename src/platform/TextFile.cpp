#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cw {

namespace {

std::string Reason(const char* doing, int error) { return std::string(doing) + ": " + std::strerror(error); }

// Closes on every path out, keeping the first error.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  // 0, or the errno of a failed close (NFS and some others report write errors only here).
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

FileText ReadTextFile(const std::string& path, std::size_t maxBytes) {
  FileText result;
  if (path.empty()) {
    result.error = "is no file name";
    return result;
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) {
    result.error = Reason("cannot be read", errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    result.error = Reason("cannot be read", errno);
    return result;
  }
  if (S_ISDIR(info.st_mode)) {
    result.error = "is a directory, not a file";
    return result;
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    result.error = "is not a regular file";
    return result;
  }
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > maxBytes) {
    result.error = "is larger than " + std::to_string(maxBytes >> 20U) + " MiB";
    return result;
  }
  // The pipe was opened without blocking so a FIFO with no writer cannot hang the open; reads may block.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  std::string text;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = Reason("cannot be read", errno);
      return result;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > maxBytes) {
      result.error = "is larger than " + std::to_string(maxBytes >> 20U) + " MiB";
      return result;
    }
  }
  result.text = std::move(text);
  return result;
}

std::string WriteTextFile(const std::string& path, std::string_view text) {
  if (path.empty()) return "is no file name";
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return Reason("cannot be written", errno);
  struct stat info {};
  const bool regular = ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
  int error = 0;
  for (std::size_t done = 0; done < text.size() && error == 0;) {
    const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error == 0) return {};
  // Only a file of our own making goes: never a device or a pipe that happened to be named.
  if (regular) ::unlink(path.c_str());
  return Reason("cannot be written", error);
}

std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace cw
