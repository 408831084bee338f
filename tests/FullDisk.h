#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace cw::test {

// A tiny file system of its own that a test fills up: a full disk for real. Mounting needs the right to (root in
// most containers); elsewhere Mounted() is false and the test skips.
class FullDisk {
 public:
  FullDisk() : dir_(std::filesystem::temp_directory_path() / ("cw-full-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    mounted_ = ::mount("cw-test", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Dir() const { return dir_; }

  // Takes every free block, and only ever on the tiny file system.
  bool Fill() const {
    struct statvfs info {};
    if (!mounted_ || ::statvfs(dir_.c_str(), &info) != 0 || info.f_blocks * info.f_frsize > (1U << 20U)) return false;
    std::ofstream out(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
    out.close();
    return ::statvfs(dir_.c_str(), &info) == 0 && info.f_bavail == 0;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
};

}  // namespace cw::test
