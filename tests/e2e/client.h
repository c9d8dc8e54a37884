// The real qalm executable as a process of its own, started the way a user's desktop
// starts it (plus the settings and folders of the test), stopped cleanly or killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>

namespace e2e {

// The executable of the build folder.
std::string BuildExecutable();

class Client {
 public:
  // env is added to (and overrides) the test's own environment.
  Client(std::string exe, std::map<std::string, std::string> env);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Kills the process if it still runs.
  ~Client();

  bool Start();
  pid_t Pid() const { return pid_; }
  // True while the process has not ended (reaps it when it has).
  bool Running();
  // Waits for the end; the exit code, or -1 for a signal or a time-out.
  int WaitExit(std::chrono::milliseconds timeout);
  // SIGTERM (the program closes through its teardown), then waits; kills after the time-out.
  int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // SIGKILL, as a crash or a power cut would end it.
  void Kill();
  // How the process ended: exit code, or 128 + signal.
  int EndStatus() const { return endStatus_; }

 private:
  std::string exe_;
  std::map<std::string, std::string> env_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int endStatus_ = -1;
};

}  // namespace e2e
