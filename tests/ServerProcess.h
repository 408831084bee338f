/*
 * Starts the server program as a child process for a test and stops it again. The constructor
 * writes the token file, spawns the child with its standard output on a pipe, and waits for one
 * line that announces the address. Failures end up in an error text, so a test checks that before
 * using the port.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace cw::testing {

// The real game server program on a free loopback port, with its own database in `dir`.
class ServerProcess {
 public:
  // Empty `error` when it is up; `Port()` then names its port.
  ServerProcess(const std::string& program, const std::filesystem::path& dir, const std::string& adminToken) {
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the semicolon, so the token is on file before the server
    // starts.
    std::ofstream(dir / "admin") << adminToken << "\n";
    int out[2];
    if (pipe(out) != 0) {
      error_ = "no pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {program,
                                      "--listen",
                                      "127.0.0.1:0",
                                      "--db",
                                      "sqlite:" + (dir / "server.db").string(),
                                      "--admin-token-file",
                                      (dir / "admin").string()};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, reading from a child that died silently would never reach end of
    // file.
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      // Keeps the destructor from signalling a process that was not started.
      pid_ = -1;
      error_ = "cannot start " + program;
      return;
    }
    FILE* lines = fdopen(out[0], "r");
    char line[256] = {};
    const bool said = fgets(line, sizeof line, lines) != nullptr;
    fclose(lines);
    const std::string text = said ? line : "";
    if (text.rfind("listening on 127.0.0.1:", 0) != 0) {
      error_ = "the server said: " + text;
      return;
    }
    port_ = text.substr(text.rfind(':') + 1);
    port_.erase(port_.find_last_not_of("\r\n") + 1);
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the exit, so no zombie remains and the server has let go of its files.
    waitpid(pid_, &status, 0);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& Error() const { return error_; }
  const std::string& Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + port_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
  std::string error_;
};

}  // namespace cw::testing
